/*
 * Maps each picture to its path in the Qt resources and loads it from there.
 */
#include "resources/artwork.h"

QString ArtworkPath(Artwork picture) {
  switch (picture) {
    case Artwork::WindowIcon:
      return QStringLiteral(":/artwork/window_icon.png");
    case Artwork::LampOn:
      return QStringLiteral(":/artwork/lamp_on.png");
    case Artwork::LampOff:
      return QStringLiteral(":/artwork/lamp_off.png");
    case Artwork::Logo:
      return QStringLiteral(":/artwork/logo.png");
  }
  // Reached by a value outside the enumerators.
  return {};
}

QPixmap LoadArtwork(Artwork picture) { return QPixmap(ArtworkPath(picture)); }
