/*
 * Draws a picture with an optional caption band, and tells the editor what a press on it selects.
 * The record's file name drives both the name shown in the status strip and the dish code the
 * caption is looked up by, so a picture is set before the size change that fills the caption. That
 * size change runs RebuildCaption, which uses up a result handed in ahead or else asks the
 * catalogue. Painting then works from the stored text alone.
 */
#include "canvas/ta.h"

#include "canvas/canvas_texts.h"
#include "canvas/captions.h"
#include "canvas/canvas_state.h"
#include "canvas/selection.h"
#include "canvas/tms.h"
#include "canvas/toolbar_states.h"
#include "catalogue/QVMem.h"
#include "platform/desktop/gbk_text.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "platform/version.h"
#include "records/record_values.h"

#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace qv {

TA::TA(TMS& page) : CanvasElement(page), mCaptionFont(RowFont(page.Context().state)) {
    // The page shows through where the picture does not cover the element
    // (transparent parts, the room beside a fitted picture), as on the
    // device.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Load comes first because it can throw: the path and the record's name then still belong to the
// earlier picture. The caption is left as it is until the next size change or font update.
void TA::SetPicture(const std::filesystem::path& path, std::string fileNameGbk) {
    Imager.Load(path);
    PicturePath = path;
    RecordFields().fileName = std::move(fileNameGbk);
    update();
}

QString TA::AccessibleText() const { return tr("图片 %1").arg(FromGbk(FileNamePart())); }

void TA::SetPicture(const std::filesystem::path& path) {
    SetPicture(path, Utf8ToGbk(path.filename().string()));
}

void TA::SetPicture(const std::filesystem::path& path, std::string fileNameGbk, const DecodedPicture& decoded) {
    Imager.SetDecoded(decoded.pictureSize, decoded.image, path);
    PicturePath = path;
    RecordFields().fileName = std::move(fileNameGbk);
    update();
}

void TA::SetUnshownPicture(const std::filesystem::path& path, std::string fileNameGbk) {
    // An empty renderer is what makes ShowsPlaceholder true, so paintEvent draws the name in place
    // of the picture.
    Imager.Clear();
    PicturePath = path;
    RecordFields().fileName = std::move(fileNameGbk);
    update();
}

std::string TA::FileNamePart() const { return LastPathPartGbk(RecordFields().fileName); }

std::string TA::DishCode() const { return DishCodeOf(RecordFields().fileName); }

// The placeholder stays until a rebuild, so this has to come before the size is set if the caption
// is to be filled by it.
void TA::CreateCaptionGroup(const QString& placeholder) {
    mHasCaption = true;
    mCaptionText = placeholder;
    mCaptionFont = RowFont(Context().state);
    update();
}

void TA::RemoveCaptionGroup() {
    mHasCaption = false;
    mCaptionText.clear();
    update();
}

void TA::UpdateCaptionFont() {
    // Just the family is taken over; the size stays the one RowFont gave when the caption was
    // created.
    if (const auto& f = Context().state.CaptionFont) mCaptionFont.setFamily(f->family());
    RebuildCaption();
    update();
}

QSize TA::MinimumSize() const { return RecordFields().kind == element_kind::Dish ? QSize(300, 180) : QSize(30, 30); }

bool TA::DrawsCaption() const {
    return Context().state.Mode() == EditorMode::Ordering && RecordFields().kind == element_kind::Dish && mHasCaption;
}

QRect TA::PictureRect() const {
    // At 300 x 180 the picture gets 290 x 150 with a caption and 290 x 170 without; the caption
    // then runs from y 155 to 174, which leaves the 5 pixel margin beneath it.
    return DrawsCaption() ? QRect(5, 5, width() - 10, height() - 30) : QRect(5, 5, width() - 10, height() - 10);
}

QRect TA::CaptionRect() const {
    if (!DrawsCaption()) return {};
    return QRect(5, 5 + (height() - 30), width() - 10, 20);
}

// The blanks between name and price depend on the width, so a new size needs a new text.
void TA::SizeChanged() {
    if (RecordFields().kind == element_kind::Dish && Context().state.Mode() == EditorMode::Ordering && mHasCaption) RebuildCaption();
}

// This and SetPendingItemFailure each drop what the other left, so at most one of the two is
// waiting and the later call wins.
void TA::SetPendingItem(catalogue::CatalogueItem item) {
    mPendingItem = std::move(item);
    mPendingFailure = nullptr;
}

void TA::SetPendingItemFailure(std::exception_ptr failure) {
    mPendingItem.reset();
    mPendingFailure = failure;
}

void TA::RebuildCaption() {
    const CanvasState& state = Context().state;
    // Cleared before it is thrown, so the failure comes up once and the next rebuild asks the
    // catalogue itself.
    if (mPendingFailure) std::rethrow_exception(std::exchange(mPendingFailure, nullptr));
    catalogue::CatalogueItem item;
    if (mPendingItem) {
        item = std::move(*mPendingItem);
        mPendingItem.reset();
    } else {
        item = catalogue::Catalogue(state.workspace, kAppVersion).LookUpCatalogueItem(DishCode());
    }
    // Stays empty for a price of "0"; otherwise "12.50" with unit 份 gives "12.5元/份". A price that
    // is no number throws here, before mCaptionText is touched, so the earlier caption survives.
    std::string pricePart;
    // The price column is read with its blanks; a zero price hides however
    // it is padded.
    if (TrimBlanks(item.Price) != "0")
        pricePart = std::string(TrimBlanks(ShortestPriceText(item.Price) + Gbk("元/") + item.Unit));
    const std::string namePart(TrimBlanks(item.Name));
    // Blanks are added until the text's measured width plus 16 reaches the element's width.
    mCaptionText = PadCaption(FromGbk(namePart), FromGbk(pricePart), 16, width(), MeasuringFont(state));
    if (state.CaptionFont) mCaptionFont.setFamily(state.CaptionFont->family());
}

void TA::MouseDownRules() {
    CanvasState& state = Context().state;
    CanvasHost& host = Context().host;
    SetSelection(state, this);
    const std::string name = FileNamePart();
    host.ShowPictureName(FromGbk(name));
    host.ShowElementBounds(geometry());
    const Element& record = RecordFields();
    host.SetThumbSwitchCaption(record.thumb == ThumbState::Shown ? CanvasTexts::tr("不显示") : CanvasTexts::tr("显示"));
    // A common picture on a home page leads nowhere: the screen ids of the earlier selection stay
    // and the next-page command goes off.
    const bool homeCommon = record.kind == element_kind::Common && state.Mode() == EditorMode::Home;
    if (!homeCommon) {
        state.NextScreenId = record.elementId;
        state.ParentScreenId = record.backLink;
    }
    // The admin entry counts as such on the root screen alone; a picture of the same name on a
    // deeper screen is treated like the rest.
    const bool adminEntry = Page().Frame.at.screenId == kRootLevel && name == records::kAdminEntryPicture;
    toolbar::OnPictureSelected(host, record.kind == element_kind::Dish && state.Mode() == EditorMode::Ordering,
                               !homeCommon && !adminEntry);
}

void TA::SizingEnded() {
    Imager.HoldFullPicture(false);
}

void TA::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (ShowsPlaceholder()) DrawPicturePlaceholder(p, PictureRect(), FromGbk(FileNamePart()));
    else Imager.Draw(p, PictureRect());
    // A repaint that misses the band skips it. The band needs its own white ground because the
    // element does not fill its background.
    if (DrawsCaption() && event->region().intersects(CaptionRect())) {
        const QRect r = CaptionRect();
        p.fillRect(r, Qt::white);
        p.setFont(mCaptionFont);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, mCaptionText);
    }
    // Drawn last, so that the handles lie over the picture.
    PaintHandles(p);
}

} // namespace qv
