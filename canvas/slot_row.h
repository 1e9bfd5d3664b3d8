#pragma once

#include <QPointer>

#include <array>
#include <cstddef>
#include <vector>

namespace qv {

class CanvasElement;
class TMS;

// One row of a page's element slots, of pictures (TA) or of tables (TB):
// 21 slots filled from the first, Last the index of the last one used. The
// elements belong to the page.
template <typename E>
class SlotRow {
public:
    static constexpr int kSlotCount = 21;

    explicit SlotRow(TMS& page) : mPage(page) {}
    SlotRow(const SlotRow&) = delete;
    SlotRow& operator=(const SlotRow&) = delete;

    int Last = -1;
    QPointer<E>& operator[](int i) { return mSlots[static_cast<size_t>(i)]; }
    const QPointer<E>& operator[](int i) const { return mSlots[static_cast<size_t>(i)]; }

    // A new element in slot Last + 1, Last raised; nullptr when that slot
    // would be past the 21st.
    E* New();
    // A half-made element: destroyed, its slot emptied, Last lowered when it
    // was the last, no longer selected.
    void Discard(E* element);
    // The delete commands: Removed := -1, every slot holding it emptied, the
    // element destroyed; Last stays.
    void Delete(E* element);
    // Live elements (not empty, not removed) from slot 0 to Last.
    std::vector<E*> Live() const;
    // The same as the elements they are, for what treats both rows alike.
    std::vector<CanvasElement*> LiveElements() const;
    // Destroys the live elements; Last -1.
    void Clear();

private:
    void EmptySlots(int last, E* element);

    TMS& mPage;
    std::array<QPointer<E>, kSlotCount> mSlots{};
};

} // namespace qv
