#pragma once
// A small chooser over the built-in function catalogue ("bulitin.ini"): the user picks the
// function a mouse button gets. It stands in for the full button settings dialog.
#include <QtWidgets/QDialog>

#include <filesystem>
#include <optional>
#include <vector>

#include "device/ButtonRecord.h"
#include "macro/FunctionCatalogue.h"
#include "settings/Strings.h"

class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
class QPushButton;

namespace qkal::ui {

// The catalogue's button functions in its four groups (macro items are left out: a macro needs
// the macro store). A missing or empty file gives no groups.
struct ChooserGroup {
    std::u16string tag;
    std::vector<macro::CatalogueItem> items;
};
std::vector<ChooserGroup> loadBuiltinFunctions(const std::filesystem::path& catalogueFile);

// The record a catalogue item stands for.
device::ButtonRecord recordOf(const macro::CatalogueItem& item);

class ButtonChooser : public QDialog {
    Q_OBJECT
public:
    ButtonChooser(const std::vector<ChooserGroup>& groups, const QString& buttonName, const QString& currentText,
                  const settings::StringTable& strings = settings::defaultStrings(), QWidget* parent = nullptr);

    // The chosen record after Accepted.
    std::optional<device::ButtonRecord> chosen() const { return chosen_; }
    QTreeWidget* tree() const { return tree_; }
    // Selects the item with this name (for tests and keyboard users); false when none has it.
    bool selectByName(const QString& name);

    // Takes the selected function (nothing happens while a group is selected).
    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTreeWidget* tree_ = nullptr;
    QLabel* description_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::optional<device::ButtonRecord> chosen_;
};

}  // namespace qkal::ui
