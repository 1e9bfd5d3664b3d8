// TForm1: the two modes, the category strip and the page steps.
#include "app/Unit1.h"

#include "adfilm/ui/Unit3.h"
#include "app/Unit7.h"
#include "app/Unit9.h"
#include "canvas/page_io.h"
#include "canvas/tms.h"
#include "catalogue/QVMem.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/gbk.h"
#include "records/record_store.h"
#include "platform/text.h"

#include <QLabel>
#include <QPushButton>

namespace qv {

namespace {

const std::string kHomeFile(records::kHomeFile);
const std::string kOrderingFile(records::kOrderingFile);
const std::string kRootLevel = "00001";
const std::string kOrderingScreen = "002";
const std::string kOrderingEntry = "20000";
const QColor kStripMaroon(0x80, 0x00, 0x00);

// Gives CurrentRecordFile back its value unless the mode entry got through
// its checks, also when a check or the seeding throws.
class RecordFileRestorer {
public:
    explicit RecordFileRestorer(std::string& file) : mFile(file), mSaved(file) {}
    ~RecordFileRestorer() {
        if (!mCommitted) mFile = mSaved;
    }
    void Commit() { mCommitted = true; }

private:
    std::string& mFile;
    std::string mSaved;
    bool mCommitted = false;
};


} // namespace

std::string TForm1::StripLabelText(const std::string& categoryLine) {
    std::string line(TrimBlanks(categoryLine));
    std::string name = line.size() > 2 ? line.substr(2) : std::string();
    if (TrimBlanks(name).size() <= 4) return name;
    // At most 4 bytes on the first line, never half of a double-byte character.
    size_t cut = 0;
    while (cut < name.size()) {
        size_t step = static_cast<unsigned char>(name[cut]) >= 0x81 && cut + 1 < name.size() ? 2 : 1;
        if (cut + step > 4) break;
        cut += step;
    }
    return name.substr(0, cut) + "\r\n" + name.substr(cut);
}

TMS* TForm1::ShownPage() const {
    return qv::ShownPage(*PageControl1);
}

TMS* TForm1::BuiltPage() const {
    TMS* page = ShownPage();
    return page && page->Built ? page : nullptr;
}

void TForm1::ShowNotice(const QString& heading) {
    mState.NoticeHeading = heading;
    if (!mDialogs.form7) mDialogs.form7 = new TForm7(mState, this);
    mPrompt->ExecDialog(*mDialogs.form7);
}

// The checks of a mode entry, with the default records seeded in between.
bool TForm1::RunEntryChecks(const std::string& recordFile) {
    const records::RecordStore store(mState.workspace);
    auto& notice = mState.NoticeList;
    bool ok = store.CheckCatalogueFiles(notice);
    if (ok) {
        store.SeedDefaultRecords(recordFile);
        ok = store.CheckPicturesExist(recordFile, notice);
    }
    if (!ok) ShowNotice(QString::fromUtf8(kMissingFilesHeading));
    return ok;
}

// After a mode entry no element is selected by the operator (the builders
// leave the last built one as the selection): the element commands stay off
// until a click, so that "删除图片" cannot delete an element nobody chose.
void TForm1::DisableElementCommands() {
    Button3->setEnabled(false);
    Button2->setEnabled(false);
    Button12->setEnabled(false);
    Button16->setEnabled(false);
}

bool TForm1::EnterHomeMode() {
    RecordFileRestorer restorer(mState.CurrentRecordFile);
    mState.CurrentRecordFile = kHomeFile;
    if (!RunEntryChecks(kHomeFile)) return false;
    restorer.Commit();

    mState.CurrentScreenId = kRootLevel;
    DisableElementCommands();
    Button8->setEnabled(true);
    Button1->setEnabled(true);
    btnAddImage->setEnabled(true);
    Button6->setText(QStringLiteral("上一级"));
    Button6->setEnabled(false);
    Button5->setText(QStringLiteral("下一级"));
    Button5->setEnabled(false);
    Label1->setText(QStringLiteral("当前级数"));
    Label1->adjustSize();
    Label2->setText(QStringLiteral("1/1"));

    DestroyPages(*PageControl1, mState);
    TMS* page = CreateHomePage(*PageControl1, mCanvas);
    PageControl1->setCurrentWidget(page);
    Label2->setText(QStringLiteral("1/1"));
    page->setCursor(Qt::CrossCursor);
    BuildHomeLevel(*page);
    return true;
}

bool TForm1::EnterOrderingMode() {
    Button1->setEnabled(true);
    RecordFileRestorer restorer(mState.CurrentRecordFile);
    mState.CurrentRecordFile = kOrderingFile;
    if (!RunEntryChecks(kOrderingFile)) return false;

    // The category lines are read before the pages go, so that a failure
    // here still leaves the pages shown before.
    const catalogue::Catalogue catalogue(mState.workspace);
    std::vector<std::string> categories;
    if (catalogue.HasSetMeals()) categories.push_back(Gbk("99套餐"));
    for (auto& line : catalogue.CategoryLines()) categories.push_back(std::move(line));
    const records::RecordStore store(mState.workspace);
    if (!store.CheckPictureSizes(kOrderingFile, mState.NoticeList)) ShowNotice(QString::fromUtf8(kOversizeHeading));
    restorer.Commit();

    mState.CurrentScreenId = kOrderingScreen;
    DisableElementCommands();
    Button8->setEnabled(false);
    btnAddImage->setEnabled(true);
    Button11->setEnabled(true);
    Button6->setText(QStringLiteral("上一页"));
    Button6->setEnabled(false);
    Button5->setText(QStringLiteral("下一页"));
    Button5->setEnabled(true);
    Label1->setText(QStringLiteral("当前页面"));
    Label1->adjustSize();
    Label2->setText(QStringLiteral("1/1"));

    DestroyPages(*PageControl1, mState);
    mState.CategoryList = std::move(categories);
    TMS* first = nullptr;
    for (const auto& line : mState.CategoryList) {
        TMS* page = CreateOrderingPage(*PageControl1, mCanvas, line);
        if (!first) first = page;
    }
    if (first) PageControl1->setCurrentWidget(first);
    Label2->setText(QStringLiteral("1/1"));
    BuildStrip();
    if (CategoryLabels[0]) CategoryLabels[0]->SetFontColor(Qt::yellow);
    if (first) BuildOrderingPage(*first);
    return true;
}

void TForm1::ClearStrip() {
    for (auto& picture : CategoryButtons) delete picture.data();
    for (auto& label : CategoryLabels) delete label.data();
}

void TForm1::BuildStrip() {
    ClearStrip();
    TMS* page = ShownPage();
    if (!page) return;
    QPixmap item;
    if (auto path = mState.workspace.Find("TP\\cp_item.PNG")) item.load(QString::fromStdString(path->string()));
    QFont font(QStringLiteral("幼圆"), 12);
    font.setBold(true);
    const int count = std::min<int>(kStripSlots, static_cast<int>(mState.CategoryList.size()));
    for (int n = 0; n < count; ++n) {
        auto* picture = new QLabel(page);
        picture->setObjectName(QStringLiteral("CategoryButton%1").arg(n));
        picture->setScaledContents(true);
        picture->setPixmap(item);
        picture->setGeometry(60 * n, 0, 60, 60);
        picture->show();
        picture->raise();
        CategoryButtons[n] = picture;

        auto* label = new ClickLabel(page);
        label->setObjectName(QStringLiteral("CategoryLabel%1").arg(n));
        label->setGeometry(60 * n + 10, 10, 40, 40);
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, kStripMaroon);
        label->setPalette(pal);
        label->label()->setFont(font);
        label->SetFontColor(Qt::white);
        label->setCursor(Qt::PointingHandCursor);
        label->hint = n;
        label->SetTextGbk(StripLabelText(mState.CategoryList[n]));
        connect(label, &ClickLabel::clicked, this, &TForm1::updatePage);
        label->show();
        label->raise();
        CategoryLabels[n] = label;
    }
}

void TForm1::Button9Click() {
    try {
        EnterHomeMode();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void TForm1::Button10Click() {
    try {
        EnterOrderingMode();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void TForm1::updatePage(ClickLabel* sender) {
    try {
        TMS* shown = ShownPage();
        if (!sender || !shown) return;
        const int n = sender->hint;
        if (sender->textGbk().rfind("00", 0) != 0) {
            Button3->setEnabled(false);
            Button2->setEnabled(false);
            Button6->setEnabled(false);
            Button12->setEnabled(false);
            SaveOrderingPage(shown);
            ClearPage(*shown);
            shown->PageNo = 1;
        }
        PageControl1->setCurrentIndex(n);
        TMS* page = ShownPage();
        if (!page) return;
        Label2->setText(QStringLiteral("1/") + QString::number(page->PageCount));
        page->PageNo = 1;
        // A page that cannot be built completely still gets the strip, so
        // that the other categories stay one click away.
        std::exception_ptr failure;
        try {
            BuildOrderingPage(*page);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::string selected = sender->textGbk();
        for (int i = 0; i < kStripSlots; ++i) {
            if (!CategoryButtons[i]) continue;
            CategoryButtons[i]->setParent(page);
            CategoryButtons[i]->show();
            if (ClickLabel* label = CategoryLabels[i]) {
                label->setParent(page);
                label->show();
                label->raise();
                label->SetFontColor(label->textGbk() == selected ? Qt::yellow : Qt::white);
            }
        }
        if (failure) ReportBuildFailure(*page, failure);
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void TForm1::ReportBuildFailure(const TMS& page, std::exception_ptr failure) {
    ReportFailure(failure);
    if (!page.UnshownDish.empty())
        mPrompt->ShowMessage(QStringLiteral("菜品") + FromGbk(page.UnshownDish) +
                             QStringLiteral("未能显示！"));
}

void TForm1::ShowStepResult() {
    Label5->setText(FromGbk(mState.ParentScreenId) + QStringLiteral(" : ") +
                    FromGbk(mState.CurrentScreenId));
    Label5->adjustSize();
    Button8->setEnabled(mState.CurrentScreenId == kRootLevel);
}

void TForm1::Button5Click() {
    try {
        TMS* page = ShownPage();
        if (!page) return;
        if (mState.CurrentRecordFile != kOrderingFile) {
            SaveHomeLevel(page);
            ClearPage(*page);
            const int pageCount = page->PageCount;
            NextPageNumber(*page);
            Button5->setEnabled(false);
            const std::string parent = mState.ParentScreenId, current = mState.CurrentScreenId;
            mState.ParentScreenId = mState.CurrentScreenId;
            mState.CurrentScreenId = mState.NextScreenId;
            if (mState.CurrentScreenId == kOrderingEntry) {
                // When ordering mode cannot be entered, go back to the level
                // that was left, so that the home page is not left empty
                // under a level id whose save would drop the common records.
                auto backToLevel = [&] {
                    mState.CurrentScreenId = current;
                    mState.ParentScreenId = parent;
                    page->PageNo -= 1;
                    page->PageCount = pageCount;
                    ShowPageCounter(page->PageNo, page->PageCount);
                    Button6->setEnabled(page->PageNo > 1);
                    BuildHomeLevel(*page);
                };
                bool entered = false;
                try {
                    entered = EnterOrderingMode();
                } catch (...) {
                    if (mState.CurrentRecordFile != kOrderingFile) backToLevel();
                    throw;
                }
                if (entered) return;
                backToLevel();
            } else {
                BuildHomeLevel(*page);
            }
        } else {
            SaveOrderingPage(page);
            ClearPage(*page);
            NextPageNumber(*page);
            try {
                BuildOrderingPage(*page);
            } catch (...) {
                ReportBuildFailure(*page, std::current_exception());
            }
        }
        ShowStepResult();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void TForm1::Button6Click() {
    try {
        TMS* page = ShownPage();
        if (!page) return;
        if (mState.CurrentRecordFile != kOrderingFile) {
            SaveHomeLevel(page);
            ClearPage(*page);
            PreviousPageNumber(*page);
            Button5->setEnabled(false);
            mState.CurrentScreenId = mState.ParentScreenId;
            BuildHomeLevel(*page);
        } else {
            SaveOrderingPage(page);
            ClearPage(*page);
            PreviousPageNumber(*page);
            try {
                BuildOrderingPage(*page);
            } catch (...) {
                ReportBuildFailure(*page, std::current_exception());
            }
        }
        ShowStepResult();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void TForm1::MoveStrip(int dx) {
    for (int i = 0; i < kStripSlots; ++i) {
        QLabel* picture = CategoryButtons[i];
        if (!picture) continue;
        picture->raise();
        ClickLabel* label = CategoryLabels[i];
        if (label) label->raise();
        picture->move(picture->x() + dx, picture->y());
        if (label) label->move(label->x() + dx, label->y());
    }
}

void TForm1::Button14Click() {
    try {
        MoveStrip(-10);
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void TForm1::Button15Click() {
    try {
        MoveStrip(10);
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void TForm1::Button7Click() {
    if (mDialogs.form3) mPrompt->ExecDialog(*mDialogs.form3);
}

void TForm1::fcShapeBtn1Click() {
    if (mDialogs.form9) mPrompt->ExecDialog(*mDialogs.form9);
}

} // namespace qv
