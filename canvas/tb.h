#pragma once

#include "canvas/canvas_element.h"
#include "catalogue/QVMem.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace qv {

// A dish table: up to ten rows, each a dish's name at the left and its price
// and unit at the right, padded to the table's width at every size change.
// Create it through the page's Tables.New() (into the next slot).
class TB : public CanvasElement {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 10;

    explicit TB(TMS& page);

    // All of the table's dish ids (5 GBK bytes each), also those beyond the
    // shown rows; Record().dishIds reads them.
    void SetDishIds(std::vector<std::string> ids);
    // The dish whose row the last size change could not make (GBK id and
    // name), empty when every row was made.
    std::string UnshownDish;

    // The table's own colour: white when added, the page's colour when built.
    void SetOwnColour(const QColor& colour);
    QColor OwnColour() const { return mOwnColour; }
    // The raised outer bevel of a table just added (gone once built).
    bool RaisedBevel = false;

    // The row list: one row per placeholder text (the builder passes the
    // first rows' look-up texts, the add command the ids), `columns` columns.
    void CreateRowGroup(const QStringList& placeholders, int columns = 1);
    int RowCount() const { return static_cast<int>(mRows.size()); }
    int Columns() const { return mColumns; }
    const QStringList& RowTexts() const { return mRows; }
    QFont RowFontUsed() const { return mRowFont; }

    // Look-up results for the next size change, so that a build reads the
    // catalogue once per table; used once, then dropped.
    void SetPendingItems(std::vector<catalogue::CatalogueItem> items);

    // Applies CaptionFont's face to the rows and rebuilds them.
    void UpdateRowFont();

    QSize MinimumSize() const override { return {0, 0}; }
    QRect RowListRect() const;
    // Row i's rectangle inside the table; empty for a row that is not shown.
    QRect RowRect(int i) const;
    // The rows shown in each column: all of them when the table is tall
    // enough, else those that fit at the row font's pixel size (at least
    // one), so that a low table never squeezes its rows into slices.
    int ShownRowsPerColumn() const;
    // The least height a shown row gets: the row font's pixel size.
    int ReadableRowHeight() const;

protected:
    void SizeChanged() override;
    void MouseDownRules() override;
    QColor UnfocusedHandleColour() const override { return mOwnColour; }
    QString AccessibleText() const override { return tr("菜品列表"); }
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList mRows;
    int mColumns = 1;
    QFont mRowFont;
    QColor mOwnColour = Qt::white;
    std::optional<std::vector<catalogue::CatalogueItem>> mPendingItems;
};

} // namespace qv
