/*
 * Steps a clamped integer from two arrow buttons or from the Up and Down keys of an associated
 * line edit. Clicks and keys both end in Step, which first takes over the number standing in the
 * field and then calls SetPosition. SetPosition clamps, rewrites the field and signals if the
 * value moved. Stepping up from 100 in a range of 0 to 100 therefore stays at 100 without a
 * signal.
 */
#include "commands/updown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace qv {

UpDown::UpDown(QWidget* parent) : QWidget(parent), mUp(new QToolButton(this)), mDown(new QToolButton(this)) {
    mUp->setArrowType(Qt::UpArrow);
    mDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {mUp, mDown}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(mUp, &QToolButton::clicked, this, &UpDown::StepUp);
    connect(mDown, &QToolButton::clicked, this, &UpDown::StepDown);
    resize(17, 24);
}

void UpDown::SetRange(int minimum, int maximum) {
    mMin = minimum;
    // std::clamp needs its lower bound first, so SetRange(5, 3) becomes 5 to 5.
    mMax = std::max(minimum, maximum);
    SetPosition(mPosition);
}

void UpDown::SetPosition(int position) {
    int clamped = std::clamp(position, mMin, mMax);
    bool changed = clamped != mPosition;
    mPosition = clamped;
    // Written even when the position is unchanged, so text that is no number or out of range is
    // replaced.
    if (mEdit) mEdit->setText(QString::number(mPosition));
    if (changed) emit PositionChanged(mPosition);
}

void UpDown::SetAssociate(QLineEdit* edit) {
    if (mEdit) mEdit->removeEventFilter(this);
    mEdit = edit;
    if (mEdit) {
        mEdit->installEventFilter(this);
        mEdit->setText(QString::number(mPosition));
    }
}

void UpDown::SyncFromAssociate() {
    if (!mEdit) return;
    bool ok = false;
    int shown = mEdit->text().trimmed().toInt(&ok);
    // Text that is no number leaves the last position as the start.
    if (ok) mPosition = std::clamp(shown, mMin, mMax);
}

void UpDown::Step(int delta) {
    if (!isEnabled()) return;
    SyncFromAssociate();
    SetPosition(mPosition + delta);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mEdit && event->type() == QEvent::KeyPress && isEnabled()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Up) {
                StepUp();
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                StepDown();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent*) {
    int half = height() / 2;
    mUp->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: a height of 25 gives 12 and 13.
    mDown->setGeometry(0, half, width(), height() - half);
}

} // namespace qv
