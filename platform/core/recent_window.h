#pragma once
// The latest entries of a record that a long run would otherwise grow without end (the
// captured log, the services' stand-in records): past its capacity the oldest entry goes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace eng {

template <class T>
class RecentWindow {
public:
    using const_iterator = typename std::deque<T>::const_iterator;
    using const_reverse_iterator = typename std::deque<T>::const_reverse_iterator;

    explicit RecentWindow(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    void push(T value) {
        items_.push_back(std::move(value));
        if (items_.size() > capacity_) {
            items_.pop_front();
            ++dropped_;
        }
    }
    // Forgets the entries and the count of those dropped.
    void clear() {
        items_.clear();
        dropped_ = 0;
    }

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // Entries pushed out by newer ones since the last clear.
    std::uint64_t dropped() const { return dropped_; }

    const T& operator[](std::size_t i) const { return items_[i]; }
    const T& front() const { return items_.front(); }
    const T& back() const { return items_.back(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const_reverse_iterator rbegin() const { return items_.rbegin(); }
    const_reverse_iterator rend() const { return items_.rend(); }

private:
    std::deque<T> items_;
    std::size_t capacity_;
    std::uint64_t dropped_ = 0;
};

}  // namespace eng
