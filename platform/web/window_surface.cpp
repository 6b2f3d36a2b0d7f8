#include "platform/web/window_surface.h"

#include <QQuickWidget>

namespace web {

void PrepareWindowForViews(QWidget* window) {
  // The engine's views are drawn by a QQuickWidget: one such child, never shown, is what tells
  // Qt which surface the window needs.
  auto* marker = new QQuickWidget(window);
  marker->setObjectName(QStringLiteral("webSurfaceMarker"));
  marker->setAttribute(Qt::WA_DontShowOnScreen);
  marker->hide();
}

}  // namespace web
