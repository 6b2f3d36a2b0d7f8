// The control as a host sees it: created by class id, its properties through the
// property-notify sinks, its form and its key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "fetchwell/fetchwell_interface.h"
#include "fetchwell/hxdown_form.h"
#include "fetchwell/tests/logic_harness.h"
#include "platform/win/message_box.h"
#include "platform/win/registry.h"
#include "platform/win/tests/modal_dialogs.h"
#include "tests/support/message_answerer.h"

namespace fetchwell::test {
namespace {

// Records each notification as "ask <dispid>" or "changed <dispid>"; with refuse set,
// OnRequestEdit answers S_FALSE, and the control takes that as a veto of the put.
struct Sink : com::PropertyNotifySink {
  bool refuse = false;
  std::vector<std::string> seen;
  int OnRequestEdit(std::int32_t dispid) override {
    seen.push_back("ask " + std::to_string(dispid));
    return refuse ? com::S_FALSE : com::S_OK;
  }
  void OnChanged(std::int32_t dispid) override {
    seen.push_back("changed " + std::to_string(dispid));
  }
};

// Rewrites the key 'a' to '7' through the by-reference argument, so the form receives the sink's
// key, not the typed one.
struct KeySink : EventRecorder {
  void OnKeyPress(std::int16_t& key) override {
    if (key == 'a') key = '7';
  }
};

// The control as created by class id, on a page whose link waits for the user (so that no
// question is asked while a test runs).
com::Object CreateControl(LogicFixture& f) {
  // Auto download is off, so the single handed-over PDF link waits for the user.
  f.Setting("QzrHxAutoDown", "0");
  f.HandOver({{"http://127.0.0.1:9/p/01.pdf", "一版"}});
  // Registering the library first lets CreateInstance find the class by its ProgId, and the check
  // below ties that ProgId to kControlClsid.
  EXPECT_EQ(com::RegisterLibrary(FETCHWELL_LIBRARY), com::S_OK);
  std::string error;
  com::Object object = com::CreateInstance(kControlProgId, &error);
  EXPECT_TRUE(object) << error;
  EXPECT_TRUE(com::SameGuid(com::ClassIdOfProgId(kControlProgId), kControlClsid));
  return object;
}

TEST(FetchwellControl, APutAsksTheSinksAndARefusedPutChangesNothing) {
  LogicFixture f;  // registers the controls the form holds
  com::Object object = CreateControl(f);
  auto* control = com::As<IQZRHxDown>(object.get());
  ASSERT_NE(control, nullptr);
  Sink sink;
  control->PropertyNotify().Advise(&sink);

  std::string caption;
  ASSERT_EQ(control->get_Caption(&caption), com::S_OK);
  EXPECT_EQ(caption, "Tessaly文件下载器");
  // With every edit refused, both puts answer S_FALSE and leave the caption and the colour at
  // their starting values.
  sink.refuse = true;
  EXPECT_EQ(control->put_Caption("别的"), com::S_FALSE);
  EXPECT_EQ(control->put_Color(0x0000FF), com::S_FALSE);
  control->get_Caption(&caption);
  EXPECT_EQ(caption, "Tessaly文件下载器");
  std::uint32_t colour = 0;
  control->get_Color(&colour);
  EXPECT_EQ(colour, 0x00F7EFE3u);
  // Only "ask" entries appear, because a refused put never reaches OnChanged; -518 comes from
  // put_Caption and -501 from put_Color, in call order.
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"ask -518", "ask -501"}));

  sink.refuse = false;
  sink.seen.clear();
  // An accepted put is asked first and announced after, and the new caption reaches the form's
  // window title.
  EXPECT_EQ(control->put_Caption("晨报下载"), com::S_OK);
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"ask -518", "changed -518"}));
  control->get_Caption(&caption);
  EXPECT_EQ(caption, "晨报下载");
  auto* window = com::As<IQZRHxDownWindow>(object.get());
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->Window(), nullptr);
  EXPECT_EQ(window->Window()->windowTitle(), QStringLiteral("晨报下载"));

  // A failing member answers an error whose information carries the failure.
  EXPECT_EQ(control->get_Caption(nullptr), com::E_FAIL);
  // TakeErrorInfo hands over the failure that get_Caption(nullptr) recorded, which names the
  // control's class and the IQZRHxDown interface as its source.
  auto* errors = com::As<com::ErrorInfoSource>(object.get());
  ASSERT_NE(errors, nullptr);
  auto info = errors->TakeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_TRUE(com::SameGuid(info->source, kControlClsid));
  EXPECT_TRUE(com::SameGuid(info->iid, IQZRHxDown::kIid));
  EXPECT_FALSE(info->description.empty());

  EXPECT_EQ(control->AboutBox(), com::S_OK);
  // The call answers S_OK even with an empty second argument and -1 as the last.
  EXPECT_EQ(control->StartDownFile("a", "", "c", -1), com::S_OK);
}

TEST(FetchwellControl, AKeyChangedByASinkIsTheKeyTheFormHandles) {
  LogicFixture f;
  com::Object object = CreateControl(f);
  auto* control = com::As<IQZRHxDown>(object.get());
  KeySink sink;
  control->Events().Advise(&sink);
  ASSERT_EQ(control->put_KeyPreview(true), com::S_OK);
  QWidget* form = com::As<IQZRHxDownWindow>(object.get())->Window();
  form->show();
  auto* edit = form->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText("15");
  edit->setFocus();
  QTest::keyClicks(edit, "a0");
  // Typing "a0" into "15" gives "1570": with KeyPreview on, the sink turned 'a' into '7' before
  // the edit received it.
  EXPECT_EQ(edit->text(), QStringLiteral("1570"));
  // Releasing the last reference destroys the control, whose final event is OnDestroy.
  object.reset();
  EXPECT_EQ(sink.events.back(), "OnDestroy");
}

TEST(FetchwellControl, TheFormShowsTheLinksAndItsSettings) {
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "0");
  f.Setting("DownMaxS", "90");
  f.HandOver(
      {{"http://h/p/01.pdf", "一版"}, {"http://h/p/02.pdf", "二版"}, {"http://h/x.htm", ""}});
  HxDownLogic& logic = f.Make();
  TQZRHxDown form(logic);
  // The link rows arrive asynchronously, so the event loop runs until the logic holds them.
  ASSERT_TRUE(RunUntil([&] { return !logic.linkRows().empty(); }));
  // Three links are handed over but the .htm link gets no row, which leaves two.
  EXPECT_EQ(form.StringGrid1->rowCount(), 2);
  EXPECT_EQ(form.StringGrid1->item(1, 3)->text(), QStringLiteral("二版"));
  EXPECT_EQ(form.Label1->text(), QStringLiteral("提示：找到 2 个下载链接"));
  EXPECT_TRUE(form.Button1->isEnabled());
  // DownMaxS from the settings shows in Edit1.
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("90"));
  EXPECT_FALSE(form.CheckBox4->isChecked());
  // Unticking a row's box leaves that file out of the queue.
  auto* box = qobject_cast<QCheckBox*>(form.StringGrid1->cellWidget(0, 0));
  ASSERT_NE(box, nullptr);
  box->setChecked(false);
  // The row's check box writes through to the logic at once, not when the queue is built.
  EXPECT_FALSE(logic.linkRows()[0].ticked);
  // A click of a settings box is written back two seconds later.
  form.CheckBox3->click();
  // CheckBox3 is bound to downEndCloseIe: the click sets it now, and timer 6 is the one that saves
  // it later.
  EXPECT_TRUE(logic.user().downEndCloseIe);
  EXPECT_TRUE(logic.timer(6).isActive());
}

TEST(FetchwellControl, TheFewLinksQuestionIsAskedWithChineseButtons) {
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "0");
  f.HandOver({{"http://127.0.0.1:9/p/01.pdf", "一版"}});
  HxDownLogic& logic = f.Make();
  TQZRHxDown form(logic);
  // Button1 is enabled once the link list has arrived.
  ASSERT_TRUE(RunUntil([&] { return form.Button1->isEnabled(); }));
  // An empty answerer leaves the real QMessageBox up, so the timer below can read its buttons and
  // press one.
  win::test::SetMessageAnswerer({});  // the message box itself, on the offscreen screen
  QStringList buttons;
  QTimer answer;
  // The timer polls every 20 ms for the modal box, because click() below blocks in the box's own
  // event loop until the box closes.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    box->button(QMessageBox::No)->click();
  });
  answer.start(20);
  form.Button1->click();
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
  // Answering No keeps the single link in the queue.
  EXPECT_EQ(logic.queue().size(), 1u);  // "否": the link is downloaded
}

// The prompt of a page without links shows centred on the screen, and the input box of a
// link added by hand reads 确定 and 取消, as the system's other boxes do.
TEST(FetchwellControl, ThePromptIsCentredAndTheInputBoxSpeaksChinese) {
  LogicFixture f;
  f.HandOver({{"http://127.0.0.1:9/p/index.htm", "目录"}});  // no link of a configured type
  HxDownLogic& logic = f.Make();
  TQZRHxDown form(logic);
  // This gives the logic the form as the parent of its prompt dialogs; otherwise the dialogs below
  // would not be the ones that are checked.
  logic.SetPrompts(&form);  // as the control does
  QRect shownAt, screenArea;
  // The handler runs on the next modal dialog: it records where the dialog appeared, then
  // dismisses it, pressing Button2 when it is the about-form prompt.
  win::test::WithNextModalDialog([&](QDialog& dialog) {
    shownAt = dialog.geometry();
    screenArea = dialog.screen()->availableGeometry();
    auto* prompt = dynamic_cast<TQZRHxDownAbout*>(&dialog);
    if (prompt)
      prompt->Button2->click();  // "否"
    else
      dialog.reject();
  });
  ASSERT_TRUE(RunUntil([&] { return shownAt.isValid(); }));
  // Centred means the two centres differ by at most 2 pixels in x plus y, which allows for
  // rounding with odd sizes.
  EXPECT_LE((shownAt.center() - screenArea.center()).manhattanLength(), 2)
      << shownAt.x() << "," << shownAt.y() << " on " << screenArea.width() << "x"
      << screenArea.height();

  QStringList texts;
  // This collects the texts of the next modal dialog, which the click on Button2 opens: the input
  // box for a link added by hand.
  win::test::ReadNextModalDialog(texts);
  form.Button2->click();
  EXPECT_TRUE(texts.contains(QStringLiteral("确定"))) << texts.join("|").toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("取消"))) << texts.join("|").toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("注意：只能增加一个.pdf文件的下载链接！")))
      << texts.join("|").toStdString();
  // Detaches the form from the logic before the form is destroyed at scope end.
  logic.SetPrompts(nullptr);
}

TEST(FetchwellControl, RegistrationRecordsAControlWithItsKeys) {
  ASSERT_EQ(com::RegisterLibrary(FETCHWELL_LIBRARY), com::S_OK);
  // Each expected entry is a subkey under CLSID\<class id> in the classes root.
  const std::string key = std::string("CLSID\\") + kControlClsid;
  const struct {
    std::string subkey;
    std::string value;
  } expected[] = {{"\\Control", ""},
                  {"\\MiscStatus", "131473"},
                  {"\\MiscStatus\\1", "131473"},
                  {"\\ToolboxBitmap32", std::string(FETCHWELL_LIBRARY) + ", 1"},
                  {"\\Verb\\0", "&Properties,0,2"}};
  for (const auto& e : expected) {
    EXPECT_TRUE(win::Registry::KeyExists(win::Hive::ClassesRoot, key + e.subkey)) << e.subkey;
    // value_or("-") makes a key without a value fail against an expected empty one, instead of
    // matching it.
    EXPECT_EQ(win::Registry::ReadText(win::Hive::ClassesRoot, key + e.subkey).value_or("-"),
              e.value)
        << e.subkey;
  }
  ASSERT_EQ(com::UnregisterLibrary(FETCHWELL_LIBRARY), com::S_OK);
  // Unregistering removes the whole CLSID key, its subkeys included.
  EXPECT_FALSE(win::Registry::KeyExists(win::Hive::ClassesRoot, key));
}

}  // namespace
}  // namespace fetchwell::test
