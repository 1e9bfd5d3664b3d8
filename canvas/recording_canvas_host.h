#pragma once

#include "canvas/canvas_host.h"

#include <QStringList>

#include <map>
#include <vector>

namespace qv {

// A CanvasHost that remembers the last value of everything it was told; for
// tests and for running pages without a main window.
class RecordingCanvasHost : public CanvasHost {
public:
    std::map<CanvasControl, bool> enabled;  // absent: never switched
    QString thumbSwitchCaption;
    QRect bounds;
    int boundsUpdates = 0;
    int statusClears = 0;  // ClearElementStatus calls
    QString pictureName;
    int pageNo = 0, pageCount = 0;
    Qt::CursorShape windowCursor = Qt::ArrowCursor;
    std::vector<std::exception_ptr> failures;
    struct FinishedDrag {
        CanvasElement* element;
        QRect before, after;
    };
    std::vector<FinishedDrag> finishedDrags;
    std::vector<std::vector<ElementMove>> finishedGroupDrags;
    StatusFigures sharedFigures;
    int sharedFigureUpdates = 0;

    void SetControlEnabled(CanvasControl control, bool on) override { enabled[control] = on; }
    void SetThumbSwitchCaption(const QString& caption) override { thumbSwitchCaption = caption; }
    void ShowElementBounds(const QRect& b) override { bounds = b; ++boundsUpdates; }
    void ShowPictureName(const QString& name) override { pictureName = name; }
    void ClearElementStatus() override {
        pictureName.clear();
        bounds = QRect();
        ++statusClears;
    }
    void ShowPageCounter(int no, int count) override { pageNo = no; pageCount = count; }
    QStringList statusLines;  // every status strip line, in order
    void ShowStatusLine(const QString& line) override { statusLines << line; }
    Qt::CursorShape WindowCursor() const override { return windowCursor; }
    void ReportFailure(std::exception_ptr failure) override { failures.push_back(failure); }
    void ElementDragFinished(CanvasElement& element, const QRect& before, const QRect& after) override {
        finishedDrags.push_back({&element, before, after});
    }

    void ElementsDragFinished(const std::vector<ElementMove>& moves) override { finishedGroupDrags.push_back(moves); }
    void ShowSharedFigures(const StatusFigures& figures) override {
        sharedFigures = figures;
        ++sharedFigureUpdates;
    }

    // Whether `control` was last switched on (false when never switched).
    bool IsEnabled(CanvasControl control) const {
        auto it = enabled.find(control);
        return it != enabled.end() && it->second;
    }
};

} // namespace qv
