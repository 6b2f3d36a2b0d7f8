// The location dialog "系统设置" of the first run: country, province, city and network line,
// with the button 确定. It presents a LocationChoice (location_choice.h) and keeps it up to
// date as the user picks. Main thread.
#pragma once

#include <QDialog>

#include "client/location/location_choice.h"

class QComboBox;
class QPushButton;

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  // `cities` lists a province's cities (data.mdb); it may be empty.
  explicit TForm4(harrowen::CityLookup cities, QWidget* parent = nullptr);

  // The lookup of a province's cities (the connection it uses must outlive its use).
  void SetCityLookup(harrowen::CityLookup cities) { cities_ = std::move(cities); }

  // Preselects from the service's location text (see harrowen::PreselectLocation).
  void PreselectLocation(const std::string& locationText);

  // The choice as the lists show it now (the city as typed, cleaned).
  harrowen::LocationChoice Choice() const;

  // The handlers of the lists and the button.
  void suiComboBox1Change();
  void suiComboBox2Change();
  void suiButton1Click();

  QComboBox* suiComboBox1;  // country
  QComboBox* suiComboBox2;  // province
  QComboBox* suiComboBox3;  // city (editable)
  QComboBox* suiComboBox4;  // line
  QPushButton* suiButton1;  // 确定

 private:
  void Show(const harrowen::LocationChoice& choice);

  harrowen::CityLookup cities_;
  harrowen::LocationChoice choice_;
};
