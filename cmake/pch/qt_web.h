// Qt WebEngine, for targets with embedded browsers.
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
