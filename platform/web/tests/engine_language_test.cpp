// The browser engine speaks the programs' language: pages see simplified Chinese as the user's
// language, whatever the locale of the user's session.
#include "platform/web/engine_language.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/web/web_view.h"
#include "tests/fixtures/pump_until.h"

namespace {

TEST(EngineLanguage, PagesSeeSimplifiedChineseAsTheUsersLanguage) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // the user's session
  web::UseChineseLanguage();
  web::WebView view;
  bool complete = false;
  QObject::connect(&view, &web::WebView::documentComplete, [&] { complete = true; });
  view.setHtml(
      QStringLiteral("<html><head><script>document.title = navigator.language + ' ' + "
                     "navigator.languages.join(',');</script></head><body>语言</body></html>"));
  ASSERT_TRUE(kxw::test::PumpUntil([&] { return complete; }));
  EXPECT_EQ(view.Title().substr(0, 6), "zh-CN ");
}

}  // namespace
