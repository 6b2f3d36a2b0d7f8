// The loaded settings handed to the download centre: its port-80 box (set while its tag is
// 100, so that its own click handler ignores the change) and the download control's proxy.
// The centre reads the download folder and the resume flag from the client's set-up.
#pragma once

#include "client/settings/settings_loader.h"

class TBT_Form;

namespace harrowen {

void ApplyToDownloadCentre(TBT_Form& centre, const MainWindowSettings& settings);

// default/CurrDown.dat of the install folder: the download route the control reads. False
// when it was not written.
[[nodiscard]] bool WriteCurrDown(const std::string& installDir, const MainWindowSettings& settings);

}  // namespace harrowen
