// Harrowen's process entry: one instance per user, the hand-over of a second start's guide
// path to the running instance, the program's windows created in their order, the event loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QApplication;
class TMainForm;
class TForm3;
class TForm4;
class TBT_Form;
class TForm5;

namespace harrowen {

class AccountState;
struct MainFormWiring;
class TForm2;
class TLongForm;
class TMangUser;

// The arguments from the first on, joined with one blank; none give an empty text.
std::string JoinArguments(const std::vector<std::string>& args);

// The program's windows, created in this order and destroyed in the reverse one. Needs the
// application object.
struct HarrowenForms {
  HarrowenForms();
  ~HarrowenForms();
  std::unique_ptr<TMainForm> MainForm;
  std::unique_ptr<TForm3> Form3;
  std::unique_ptr<TForm4> Form4;
  std::unique_ptr<TBT_Form> BT_Form;
  std::unique_ptr<TForm5> Form5;
  // The account (its fields and the query block after a login) and its windows.
  std::unique_ptr<AccountState> Account;
  std::unique_ptr<TMangUser> MangUser;
  std::unique_ptr<TLongForm> LongForm;
  std::unique_ptr<TForm2> Form2;

 private:
  // The account windows, the start-up account test and the block after a login.
  void WireAccount(MainFormWiring& wiring);
  // The frame's exit and the portal's commands reach the other windows.
  void WireFrameAndCommands();
  // The built-in browser window (registration, new windows) and the account window's title
  // protocol: the program named by the last account reply, for pages of the service.
  void WireBrowserWindows(MainFormWiring& wiring);
};

// What the program sets on its application object: the C locale for numbers and Qt's own
// texts in Chinese.
void PrepareApplication(QApplication& app);

// The whole program; its exit code.
int WinMain(int argc, char** argv);

}  // namespace harrowen
