/*
 * Lays out and paints group boxes itself and hands every other control to the base style. Painting
 * asks subControlRect for the frame and label rectangles, so layout and drawing share one
 * geometry, worked out from the option's font height. The frame goes down first, then the caption
 * over it.
 */
#include "app/group_box_style.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

namespace {
constexpr int kCaptionLeft = 8;
constexpr int kCaptionPadding = 2;
}  // namespace

GroupBoxStyle::GroupBoxStyle() : QProxyStyle() {}

QRect GroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl part, const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  // The cast gives null for a missing option or one of another type; such calls go to the base
  // style too.
  if (control != CC_GroupBox || box == nullptr)
    return QProxyStyle::subControlRect(control, option, part, widget);
  const int text_height = box->fontMetrics.height();
  // With a text height of 16 the frame starts 16 / 2 - 1 = 7 pixels down, and the contents another
  // 9 down, at 16, just below the caption.
  const QRect frame = box->rect.adjusted(0, text_height / 2 - 1, 0, 0);
  switch (part) {
    case SC_GroupBoxFrame:
      return frame;
    case SC_GroupBoxContents:
      return frame.adjusted(2, text_height / 2 + 1, -2, -2);
    case SC_GroupBoxLabel: {
      if (box->text.isEmpty()) return {};
      const int width = box->fontMetrics.horizontalAdvance(box->text) + 2 * kCaptionPadding;
      return {box->rect.left() + kCaptionLeft, box->rect.top(), width, text_height};
    }
    default:
      // A checkable box's indicator lands here and gets an empty rectangle.
      return {};
  }
}

void GroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != CC_GroupBox || box == nullptr) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  painter->save();
  // A thin rounded line, as the system's visual styles draw it (the platform styles' own frame
  // primitives keep a top margin of their own).
  const QRectF frame = QRectF(subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget))
                           .adjusted(0.5, 0.5, -0.5, -0.5);
  // The half-pixel inset centres the one-pixel pen on whole pixels, so the straight edges stay
  // sharp while the corners are smoothed.
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(box->palette.color(QPalette::Mid), 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRoundedRect(frame, 3, 3);
  painter->setRenderHint(QPainter::Antialiasing, false);

  const QRect label = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
  // An untitled box has an empty label rectangle, which leaves its top line unbroken.
  if (!label.isEmpty()) {
    // The caption interrupts the frame line.
    painter->fillRect(label, box->palette.brush(QPalette::Window));
    proxy()->drawItemText(painter, label, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                          box->state & State_Enabled, box->text, QPalette::WindowText);
  }
  painter->restore();
}
