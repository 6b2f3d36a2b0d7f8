// The language of the browser engine: the one the pages see as the user's (navigator.language,
// the Accept-Language header) and that the engine's own texts take. The programs speak
// simplified Chinese whatever the user's locale.
#pragma once

namespace web {

// Makes the engine speak zh-CN; call before the first web view or profile is made. A language
// given in QTWEBENGINE_CHROMIUM_FLAGS stays.
void UseChineseLanguage();

}  // namespace web
