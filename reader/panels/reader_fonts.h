// The reader's Song face ("宋体") at a pixel height. Where the face is not installed, the
// first installed Chinese face of the list stands in, so that Chinese text needs no
// per-character font fallback.
#pragma once

#include <QFont>
#include <QStringList>

namespace pagrin {

inline QFont SongFont(int pixelHeight, bool bold = false, bool italic = false) {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                    QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

}  // namespace pagrin
