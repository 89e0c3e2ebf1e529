#pragma once
// A short name for a phone's browser and system from its User-Agent header, so that the operator
// can tell apart phones that share an address: "Chrome（Android）", "Safari（iPhone）". What it
// does not recognise reads as 未知浏览器.

#include <QString>

QString DescribeBrowser(const QString& user_agent);
