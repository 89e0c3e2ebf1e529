#pragma once
// Texts of the one-console guard. UTF-8.

// A console of the same folder holds it and does not answer; followed on the next line by the
// folder, then by kNoAnswerAdvice.
inline constexpr char kNoAnswerText[] = "此文件夹的控制台已在运行，但没有响应：";
inline constexpr char kNoAnswerAdvice[] = "请先关闭它，再从此文件夹启动。";
