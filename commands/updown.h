#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace qv {

// A pair of arrow buttons that steps an integer shown in an associated text
// field, within a range and without wrapping around. Before each step the
// field's text is read back, so a value put there by other code is where the
// step starts from.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int Minimum() const { return mMin; }
    int Maximum() const { return mMax; }

    int Position() const { return mPosition; }
    // Clamped into the range; the associated field shows the new position.
    void SetPosition(int position);

    // The field that shows the position (it is set to the position at once).
    // Up and Down arrow keys in the field step as well.
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return mEdit; }

    void StepUp() { Step(+1); }
    void StepDown() { Step(-1); }

    QToolButton* UpButton() const { return mUp; }
    QToolButton* DownButton() const { return mDown; }

signals:
    void PositionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int delta);
    void SyncFromAssociate();

    QToolButton* mUp;
    QToolButton* mDown;
    QLineEdit* mEdit = nullptr;
    int mMin = 0;
    int mMax = 100;
    int mPosition = 0;
};

} // namespace qv
