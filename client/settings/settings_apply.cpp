#include "client/settings/settings_apply.h"

#include <QCheckBox>

#include <fstream>

#include "client/centre/bt_form.h"
#include "swarmlet/swarmlet_interface.h"

namespace harrowen {

void ApplyToDownloadCentre(TBT_Form& centre, const MainWindowSettings& settings) {
  centre.CheckBox1Tag = 100;
  centre.CheckBox1->setChecked(settings.values.port80);
  centre.CheckBox1Tag = 0;
  if (_DSwarmlet* control = centre.Core().Control()) {
    const DownloadControlProxy& p = settings.controlProxy;
    control->SetPtopProxy(p.host, p.port, p.user, p.password, p.type, p.browserFlag, "");
  }
}

bool WriteCurrDown(const std::string& installDir, const MainWindowSettings& settings) {
  std::ofstream out(installDir + "/default/CurrDown.dat", std::ios::binary | std::ios::trunc);
  out << settings.currDownText;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace harrowen
