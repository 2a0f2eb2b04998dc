#include "ui/ButtonChooser.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include "settings/Ini.h"
#include "ui/CStrDlg.h"
#include "ui/Text.h"
#include "ui/skin/SkinPaths.h"
#include "ui/skin/UiFonts.h"

namespace qkal::ui {
namespace {

constexpr int ItemRole = Qt::UserRole + 1;

// Group titles from the string table: Advanced, Mouse, Keyboard, Consumer.
QString groupTitle(const settings::StringTable& strings, std::u16string_view tag) {
    if (tag == u"Advanced") return localText(strings, settings::StringFamily::Class, 2);
    if (tag == u"Mouse") return localText(strings, settings::StringFamily::Class, 0);
    if (tag == u"Keyboard") return localText(strings, settings::StringFamily::Class, 1);
    if (tag == u"Consumer") return localText(strings, settings::StringFamily::Title, 11);
    return toQString(tag);
}

const char* const kStyle =
    "QDialog { background: transparent; }"
    "QLabel { color: #e8eaed; background: transparent; }"
    "QTreeWidget { color: #eef0f2; background: #111315; border: 1px solid #3c4147; border-radius: 6px;"
    "  outline: 0; }"
    "QTreeWidget::item { height: 28px; }"
    "QTreeWidget::item:selected { background: #b51b1b; color: white; }"
    "QTreeWidget::item:hover:!selected { background: #23272c; }"
    "QScrollBar:vertical { background: #15171a; width: 10px; margin: 0; }"
    "QScrollBar::handle:vertical { background: #3fd0d0; border-radius: 4px; min-height: 24px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
    "QPushButton { color: #f4f4f4; border: 1px solid #555b62; border-radius: 6px; padding: 6px 18px;"
    "  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #3b4046, stop:1 #24272b); }"
    "QPushButton:hover { border-color: #fe2121; }"
    "QPushButton:default { border-color: #b51b1b;"
    "  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #d62a2a, stop:1 #8e1515); }"
    "QPushButton:disabled { color: #7a7f85; background: #2a2d31; border-color: #3a3e43; }";

}  // namespace

std::vector<ChooserGroup> loadBuiltinFunctions(const std::filesystem::path& catalogueFile) {
    const settings::IniDocument ini = settings::IniDocument::loadOrEmpty(catalogueFile);
    std::vector<ChooserGroup> groups;
    for (std::u16string_view tag : macro::kBuiltinTags) {
        ChooserGroup group{std::u16string(tag), {}};
        for (macro::CatalogueItem& item : macro::ReadCatalogueItems(ini, tag, catalogueFile.parent_path())) {
            if (!item.isMacro()) group.items.push_back(std::move(item));
        }
        if (!group.items.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

device::ButtonRecord recordOf(const macro::CatalogueItem& item) {
    return {static_cast<uint8_t>(item.type), static_cast<uint8_t>(item.op1), static_cast<uint8_t>(item.op2),
            static_cast<uint8_t>(item.op3)};
}

ButtonChooser::ButtonChooser(const std::vector<ChooserGroup>& groups, const QString& buttonName,
                             const QString& currentText, const settings::StringTable& strings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ButtonChooser"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QString::fromLatin1(kStyle));
    setFixedSize(420, 520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    auto* title = new QLabel(localText(strings, settings::StringFamily::Title, 0) + QStringLiteral(" - ") + buttonName, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(uiFonts()[15]);
    layout->addWidget(title);
    auto* current = new QLabel(QString(currentText).replace(QLatin1Char('\n'), QLatin1Char(' ')), this);
    current->setObjectName(QStringLiteral("current"));
    current->setFont(uiFonts()[16]);
    current->setStyleSheet(QStringLiteral("color: #9ef6f6;"));
    layout->addWidget(current);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("functions"));
    tree_->setHeaderHidden(true);
    tree_->setFont(uiFonts()[7]);
    tree_->setIndentation(16);
    tree_->setRootIsDecorated(true);
    for (size_t g = 0; g < groups.size(); ++g) {
        auto* top = new QTreeWidgetItem(tree_, QStringList{groupTitle(strings, groups[g].tag)});
        top->setFlags(Qt::ItemIsEnabled);
        QFont bold = uiFonts()[16];
        top->setFont(0, bold);
        top->setForeground(0, QColor(0x9E, 0xF6, 0xF6));
        for (size_t i = 0; i < groups[g].items.size(); ++i) {
            const macro::CatalogueItem& item = groups[g].items[i];
            auto* leaf = new QTreeWidgetItem(top, QStringList{toQString(item.name)});
            leaf->setData(0, ItemRole, QVariant::fromValue(static_cast<qulonglong>(
                                           (static_cast<qulonglong>(g) << 32) | static_cast<qulonglong>(i))));
            leaf->setToolTip(0, toQString(item.description));
            leaf->setData(0, Qt::UserRole + 2, QVariant::fromValue(
                                                   (recordOf(item).function) | (recordOf(item).p1 << 8) |
                                                   (recordOf(item).p2 << 16) | (recordOf(item).p3 << 24)));
            leaf->setData(0, Qt::UserRole + 3, toQString(item.description));
        }
        top->setExpanded(true);
    }
    layout->addWidget(tree_, 1);

    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("description"));
    description_->setWordWrap(true);
    description_->setMinimumHeight(36);
    description_->setStyleSheet(QStringLiteral("color: #a6a6a6;"));
    layout->addWidget(description_);

    QDialogButtonBox words(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ok_ = new QPushButton(CStrDlg::cleanButtonText(words.button(QDialogButtonBox::Ok)->text()), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setEnabled(false);
    auto* cancel = new QPushButton(CStrDlg::cleanButtonText(words.button(QDialogButtonBox::Cancel)->text()), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &ButtonChooser::accept);
    connect(cancel, &QPushButton::clicked, this, &ButtonChooser::reject);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const bool leaf = item && item->parent();
        ok_->setEnabled(leaf);
        description_->setText(leaf ? item->data(0, Qt::UserRole + 3).toString() : QString());
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent()) accept();
    });
}

bool ButtonChooser::selectByName(const QString& name) {
    const QList<QTreeWidgetItem*> found = tree_->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : found) {
        if (item->parent()) {
            tree_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void ButtonChooser::accept() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || !item->parent()) return;
    const uint32_t packed = item->data(0, Qt::UserRole + 2).toUInt();
    chosen_ = device::ButtonRecord{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                                   static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
    QDialog::accept();
}

void ButtonChooser::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    addRoundedRectPath(outline, 0.5, 0.5, width() - 1, height() - 1, 10);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor(0x2c, 0x30, 0x35));
    fill.setColorAt(1, QColor(0x15, 0x17, 0x1a));
    painter.fillPath(outline, fill);
    painter.setPen(QPen(QColor(255, 255, 255, 50), 1));
    painter.drawPath(outline);
    painter.setPen(QPen(QColor(0xFE, 0x21, 0x21), 2));
    painter.drawLine(QPointF(22, 10), QPointF(82, 10));
}

}  // namespace qkal::ui
