#pragma once

#include "canvas/canvas_host.h"

#include <QStringList>

#include <map>
#include <vector>

namespace qv {

// What a host was told of the toolbar, the status strip and the failures,
// remembered (the last value of each); the recording hosts of the pages and
// of the commands are made of it, for tests and for running without a main
// window.
template <typename Host>
class RecordingHost : public Host {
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
    StatusFigures sharedFigures;  // the last figures of a multi-selection
    int sharedFigureUpdates = 0;
    QStringList statusLines;  // every status strip line, in order

    void SetControlEnabled(CanvasControl control, bool on) override { enabled[control] = on; }
    void SetThumbSwitchCaption(const QString& caption) override { thumbSwitchCaption = caption; }
    void ShowElementBounds(const QRect& b) override { bounds = b; ++boundsUpdates; }
    void ShowPictureName(const QString& name) override { pictureName = name; }
    void ClearElementStatus() override {
        pictureName.clear();
        bounds = QRect();
        ++statusClears;
    }
    void ShowSharedFigures(const StatusFigures& figures) override {
        sharedFigures = figures;
        ++sharedFigureUpdates;
    }
    void ShowPageCounter(int no, int count) override { pageNo = no; pageCount = count; }
    void ShowStatusLine(const QString& line) override { statusLines << line; }
    Qt::CursorShape WindowCursor() const override { return windowCursor; }
    void ReportFailure(std::exception_ptr failure) override { failures.push_back(failure); }

    // Whether `control` was last switched on (false when never switched).
    bool IsEnabled(CanvasControl control) const {
        auto it = enabled.find(control);
        return it != enabled.end() && it->second;
    }
};

// A CanvasHost that remembers everything it was told, the finished drags
// too.
class RecordingCanvasHost : public RecordingHost<CanvasHost> {
public:
    struct FinishedDrag {
        CanvasElement* element;
        QRect before, after;
    };
    std::vector<FinishedDrag> finishedDrags;
    std::vector<std::vector<ElementMove>> finishedGroupDrags;

    void ElementDragFinished(CanvasElement& element, const QRect& before, const QRect& after) override {
        finishedDrags.push_back({&element, before, after});
    }
    void ElementsDragFinished(const std::vector<ElementMove>& moves) override { finishedGroupDrags.push_back(moves); }
};

} // namespace qv
