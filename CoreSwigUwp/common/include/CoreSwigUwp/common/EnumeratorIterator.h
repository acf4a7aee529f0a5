#pragma once

// An input iterator over a container proxy's enumerator, so range-for walks the container
// exactly as MoveNext/Current do: one step is one MoveNext, the walk ends when MoveNext
// returns false (the end, or a change of the count), and a failure MoveNext throws leaves
// the loop. Copies share one enumerator, as input iterators may.

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

namespace Brindlewave::Swig::common {

template <class Enumerator>
class EnumeratorIterator {
public:
    using iterator_concept = std::input_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = typename Enumerator::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = const value_type&;
    using pointer = const value_type*;

    EnumeratorIterator() = default;
    // Makes the first step at once.
    explicit EnumeratorIterator(Enumerator enumerator)
        : enumerator_(std::make_shared<Enumerator>(std::move(enumerator))) {
        Step();
    }

    [[nodiscard]] reference operator*() const { return enumerator_->Current(); }
    [[nodiscard]] pointer operator->() const { return &enumerator_->Current(); }
    EnumeratorIterator& operator++() {
        Step();
        return *this;
    }
    void operator++(int) { Step(); }

    [[nodiscard]] friend bool operator==(const EnumeratorIterator& it,
                                         std::default_sentinel_t) noexcept {
        return it.enumerator_ == nullptr || it.done_;
    }

private:
    void Step() { done_ = !enumerator_->MoveNext(); }

    std::shared_ptr<Enumerator> enumerator_;
    bool done_ = true;
};

}  // namespace Brindlewave::Swig::common
