/*
 * Builds the location dialog: a label, a two-column grid holding the four lists, and the 确定
 * button. Show copies a LocationChoice into the lists and remembers it, and Choice reads the lists
 * back into a copy of that remembered choice. Each handler follows the same three steps: read
 * Choice, apply the matching rule from location_choice.h, then Show the result. The button accepts
 * the dialog only when the city text is not empty.
 */
#include "client/location/location_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/win/message_box.h"

namespace {

template <std::size_t N>
void Fill(QComboBox* box, const std::array<const char*, N>& items) {
  // Items are added in array order, so a list index equals the index into kCountries, kProvinces
  // or kLines.
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
}

// The label goes into `column` and the list into the column after it, which puts two
// label-and-list pairs on each row.
QComboBox* AddRow(QGridLayout* grid, int row, int column, const char* label) {
  grid->addWidget(new QLabel(QString::fromUtf8(label)), row, column);
  auto* box = new QComboBox;
  grid->addWidget(box, row, column + 1);
  return box;
}

}  // namespace

TForm4::TForm4(harrowen::CityLookup cities, QWidget* parent)
    : QDialog(parent), cities_(std::move(cities)) {
  setWindowTitle(QString::fromUtf8("系统设置"));
  setFixedSize(350, 125);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->addWidget(new QLabel(QString::fromUtf8("为了提高您的网络速度，请设置以下系统选项:")));
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  suiComboBox1 = AddRow(grid, 0, 0, "所在国家:");
  suiComboBox2 = AddRow(grid, 0, 2, "所在省份:");
  suiComboBox3 = AddRow(grid, 1, 0, "所在城市:");
  suiComboBox4 = AddRow(grid, 1, 2, "上网线路:");
  Fill(suiComboBox1, harrowen::kCountries);
  Fill(suiComboBox2, harrowen::kProvinces);
  suiComboBox2->setMaxVisibleItems(20);
  suiComboBox3->setEditable(true);
  suiComboBox3->setMaxVisibleItems(15);
  Fill(suiComboBox4, harrowen::kLines);
  suiButton1 = new QPushButton(QString::fromUtf8("确定"));
  layout->addWidget(suiButton1, 0, Qt::AlignRight);
  // Before any preselection the lists show the default choice, which is 其它 in every list.
  Show(choice_);

  // activated is emitted only when the user makes a choice, not when setCurrentIndex is called, so
  // the Show inside a handler does not trigger the handler again.
  connect(suiComboBox1, &QComboBox::activated, this, [this] { suiComboBox1Change(); });
  connect(suiComboBox2, &QComboBox::activated, this, [this] { suiComboBox2Change(); });
  connect(suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
  // The dialog is centred on the primary screen when there is one.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void TForm4::Show(const harrowen::LocationChoice& choice) {
  // The remembered choice keeps the list of cities, which Choice does not read back from the
  // widget.
  choice_ = choice;
  suiComboBox1->setCurrentIndex(choice.country);
  suiComboBox2->setCurrentIndex(choice.province);
  suiComboBox3->clear();
  for (const std::string& city : choice.cities) suiComboBox3->addItem(QString::fromStdString(city));
  // The edit text is set after the list is filled, so a city that is not in the list still shows
  // as typed.
  suiComboBox3->setEditText(QString::fromStdString(choice.city));
  suiComboBox4->setCurrentIndex(choice.line);
}

harrowen::LocationChoice TForm4::Choice() const {
  harrowen::LocationChoice choice = choice_;
  // currentIndex is -1 when nothing is selected; max turns that into index 0.
  choice.country = std::max(0, suiComboBox1->currentIndex());
  choice.province = std::max(0, suiComboBox2->currentIndex());
  choice.line = std::max(0, suiComboBox4->currentIndex());
  // The city comes from the edit text rather than the selected item, so a typed name is taken as
  // well.
  choice.city = harrowen::CleanCityText(suiComboBox3->currentText().toStdString());
  return choice;
}

void TForm4::PreselectLocation(const std::string& locationText) {
  // The preselection starts from the lists as they are now, so any field the text does not name
  // keeps its current value.
  harrowen::LocationChoice choice = Choice();
  harrowen::PreselectLocation(choice, locationText, cities_);
  Show(choice);
}

void TForm4::suiComboBox1Change() {
  harrowen::LocationChoice choice = Choice();
  harrowen::CountryChanged(choice, choice.country);
  Show(choice);
}

void TForm4::suiComboBox2Change() {
  harrowen::LocationChoice choice = Choice();
  harrowen::ProvinceChanged(choice, choice.province, cities_);
  Show(choice);
}

void TForm4::suiButton1Click() {
  // With an empty city a warning is shown and the dialog stays open.
  if (Choice().city.empty()) {
    win::ShowMessage(
        {"", "所在城市 的值不能为空", win::MessageButtons::kOk, win::MessageIcon::kWarning}, this);
    return;
  }
  accept();
}
