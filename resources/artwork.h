#pragma once
// The program's pictures, compiled into the Qt resource system (drawn for this project; the SVG
// sources beside the PNGs are what to edit).

#include <QPixmap>
#include <QString>

enum class Artwork {
  WindowIcon,  // 230 x 150, window and application icon
  LampOn,      // 32 x 32, lit red lamp: port open
  LampOff,     // 32 x 32, dark ring lamp: port closed
  Logo,        // 250 x 250 with alpha, the maker's logo
};

// Resource path, e.g. ":/artwork/lamp_on.png".
QString ArtworkPath(Artwork picture);

// The picture; a null pixmap only if the resources were not linked in.
QPixmap LoadArtwork(Artwork picture);
