// The objects of one kind (streams, search objects) whose callbacks are under way on the
// calling thread: a call made from inside a callback finds its handle's object there, at any
// depth of nesting, and uses it without taking a reference (the callback keeps it alive, and
// a reference taken there could make the delivering thread the last holder, which would then
// wait for itself).
#pragma once

namespace vex {

template <class T>
class InCallbackOf {
public:
    // Marks the calling thread as inside a callback of object for as long as this lives.
    explicit InCallbackOf(const T *object) : object_(object), outer_(innermost_) { innermost_ = this; }
    ~InCallbackOf() { innermost_ = outer_; }
    InCallbackOf(const InCallbackOf &) = delete;
    InCallbackOf &operator=(const InCallbackOf &) = delete;

    // The object listed under handle whose callback is under way here; null when none.
    static T *Find(const void *handle)
    {
        for (const InCallbackOf *mark = innermost_; mark; mark = mark->outer_)
            if (mark->object_->HandleKey() == handle)
                return const_cast<T *>(mark->object_);
        return nullptr;
    }

private:
    static thread_local const InCallbackOf *innermost_;
    const T *object_;
    const InCallbackOf *outer_;  // the mark of the callback this one is nested in
};

template <class T>
thread_local const InCallbackOf<T> *InCallbackOf<T>::innermost_ = nullptr;

}  // namespace vex
