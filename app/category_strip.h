#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QLabel;

namespace qv {

class Workspace;

// A label that reports clicks (the category strip's labels).
class ClickLabel : public QWidget {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);
    QLabel* label() const { return mLabel; }
    // The label's text as the strip made it (GBK bytes, CR LF between lines).
    const std::string& textGbk() const { return mTextGbk; }
    void SetTextGbk(const std::string& text);
    QString text() const;
    void SetFontColor(const QColor& color);
    QColor fontColor() const;
    int hint = 0;  // the strip slot, also the tab index

signals:
    void clicked(ClickLabel* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QLabel* mLabel;
    std::string mTextGbk;
};

// The category strip of ordering mode: one picture ("cp_item.PNG") and one
// label per category along the top of the page shown, at most kSlots. The
// strip moves to whichever page is shown; its widgets die with that page.
class CategoryStrip : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 100;

    explicit CategoryStrip(QObject* parent = nullptr);

    std::array<QPointer<QLabel>, kSlots> CategoryButtons;
    std::array<QPointer<ClickLabel>, kSlots> CategoryLabels;

    // Makes the strip anew on `page` for the category lines (GBK), the
    // first label marked.
    void Build(QWidget* page, const Workspace& workspace, const std::vector<std::string>& categoryLines);
    void Clear();
    // Puts the strip on `page`, above its elements, the label showing
    // `selectedText` marked.
    void MoveToPage(QWidget* page, const std::string& selectedText);
    // Moves every slot that holds a picture by dx pixels.
    void Shift(int dx);

    // The text a label shows for a category line (GBK): the name after the
    // two-byte code, split after its first 4 bytes when longer.
    static std::string LabelText(const std::string& categoryLine);

signals:
    void categoryClicked(ClickLabel* label);
};

} // namespace qv
