/*
 * Lays out and draws a list of dishes in one or more columns. CreateRowGroup sets the number of
 * rows, and each size change then writes their texts from the catalogue, or from results handed in
 * ahead, padded to the new width. ShownRowsPerColumn and RowRect work out from the height which
 * rows fit and where they go, and paintEvent draws what RowRect answers. The dish ids have to be
 * set before the size, since a row without an id makes the size change throw.
 */
#include "canvas/tb.h"

#include "canvas/captions.h"
#include "canvas/canvas_state.h"
#include "canvas/editor_values.h"
#include "canvas/selection.h"
#include "canvas/tms.h"
#include "canvas/toolbar_states.h"
#include "platform/desktop/gbk_text.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "platform/version.h"

#include <QFontInfo>
#include <QPaintEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace qv {

namespace {
} // namespace

TB::TB(TMS& page) : CanvasElement(page), mRowFont(RowFont(page.Context().state)) {
    RecordFields().kind = element_kind::Table;
}

void TB::SetDishIds(std::vector<std::string> ids) { RecordFields().dishIds = std::move(ids); }

void TB::SetOwnColour(const QColor& colour) {
    mOwnColour = colour;
    update();
}

void TB::CreateRowGroup(const QStringList& placeholders, int columns) {
    mRows = placeholders;
    // At least one column, because the layout divides by this number.
    mColumns = std::max(1, columns);
    mRowFont = RowFont(Context().state);
    update();
}

void TB::SetPendingItems(std::vector<catalogue::CatalogueItem> items) { mPendingItems = std::move(items); }

void TB::UpdateRowFont() {
    Relayout();
}

void TB::SizeChanged() {
    const CanvasState& state = Context().state;
    std::vector<catalogue::CatalogueItem> items;
    if (mPendingItems) {
        items = std::move(*mPendingItems);
        mPendingItems.reset();
    }
    const std::vector<std::string>& ids = RecordFields().dishIds;
    // Ids beyond the rows are not looked up: ten rows and fourteen ids ask for ten dishes.
    const size_t wanted = std::min(static_cast<size_t>(mRows.size()), ids.size());
    // Results handed in ahead that are too few for the rows are replaced as a whole, not topped
    // up.
    if (items.size() < wanted) {
        const catalogue::Catalogue cat(state.workspace, kAppVersion);
        items = cat.LookUpCatalogueItems(std::vector<std::string>(ids.begin(), ids.begin() + wanted));
    }
    const QFont font = MeasuringFont(state);
    // Filled again only when a price cannot be read, so after such a throw it names the dish at
    // fault. The rows before that one already have their new text, the later ones still the old.
    UnshownDish.clear();
    for (int i = 0; i < mRows.size(); ++i) {
        if (static_cast<size_t>(i) >= ids.size())
            throw EListError("List index out of bounds (" + std::to_string(i) + ")");
        const catalogue::CatalogueItem& item = items[i];
        QString pricePart;
        try {
            pricePart = FromGbk(ShortestPriceText(item.Price) + Gbk("元/") + item.Unit);
        } catch (...) {
            UnshownDish = ids[i] + std::string(TrimBlanks(item.Name));
            throw;
        }
        // The name keeps the blanks of its record field, so even a table narrower than its text
        // shows a gap before the price. A zero price is shown here, unlike in a picture's caption.
        mRows[i] = PadCaption(FromGbk(item.Name), pricePart, 26, width(), font);
        if (state.CaptionFont) mRowFont.setFamily(state.CaptionFont->family());
    }
}

void TB::MouseDownRules() {
    CanvasState& state = Context().state;
    CanvasHost& host = Context().host;
    SetSelection(state, this);
    host.ShowElementBounds(geometry());
    toolbar::OnTableSelected(host);
}

QRect TB::RowListRect() const { return QRect(5, 5, width() - 10, height() - 10); }

namespace {
constexpr int kRowSpacing = 20;
}

int TB::ReadableRowHeight() const { return QFontInfo(mRowFont).pixelSize(); }

int TB::ShownRowsPerColumn() const {
    const int n = RowCount();
    if (n == 0) return 0;
    // Rounded up: ten rows in two columns make five each, nine rows make five and four.
    const int perColumn = (n + mColumns - 1) / mColumns;
    const int readable = ReadableRowHeight();
    // Spacing lies between rows but not after the last, hence one spacing added to the height.
    // With 16 pixel rows a list 340 high holds 360 / 36 = 10, one 339 high holds 9.
    const int fit = (RowListRect().height() + kRowSpacing) / (readable + kRowSpacing);
    return std::clamp(fit, 1, perColumn);
}

QRect TB::RowRect(int i) const {
    const QRect list = RowListRect();
    const int n = RowCount();
    if (n == 0 || i < 0 || i >= n) return {};
    const int perColumn = (n + mColumns - 1) / mColumns;
    const int shown = ShownRowsPerColumn();
    // Rows run down a column first: with five to a column, row 7 is the third in the second
    // column.
    const int col = i / perColumn, row = i % perColumn;
    if (row >= shown) return {};
    const int readable = ReadableRowHeight();
    // Spare height is shared out: ten rows in a list 390 high get (390 - 180) / 10 = 21 each. When
    // not even one row fits, the readable height wins and the row reaches past the list.
    const int rowH = std::max(readable, (list.height() - kRowSpacing * (shown - 1)) / shown);
    const int colW = (list.width() - kRowSpacing * (mColumns - 1)) / mColumns;
    return QRect(list.left() + col * (colW + kRowSpacing), list.top() + row * (rowH + kRowSpacing), colW, rowH);
}

void TB::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), mOwnColour);
    if (RaisedBevel) qDrawShadePanel(&p, rect(), palette(), false, 1);
    p.save();
    // Cuts off a row taller than the list. The clip has to be lifted before the handles are
    // painted, because they lie in the 5 pixel margin outside it.
    p.setClipRect(RowListRect());
    p.setFont(mRowFont);
    p.setPen(Qt::black);
    for (int i = 0; i < RowCount(); ++i) {
        const QRect r = RowRect(i);
        // A guide line or a neighbour's move repaints a sliver: only the
        // rows it touches are drawn again.
        if (r.isEmpty() || !event->region().intersects(r)) continue;
        p.fillRect(r, Qt::white);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, mRows[i]);
    }
    p.restore();
    PaintHandles(p);
}

} // namespace qv
