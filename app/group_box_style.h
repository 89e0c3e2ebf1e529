#pragma once
// Group boxes drawn the classic way: the frame's top line runs through the middle of
// the caption, which sits eight pixels in from the left in the window's normal font. The
// children's places in the design tables assume this frame. Everything else is the platform
// style's.

#include <QProxyStyle>

class GroupBoxStyle : public QProxyStyle {
  Q_OBJECT
 public:
  GroupBoxStyle();

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
};
