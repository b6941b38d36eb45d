#pragma once
// Observable settings: every write stores the value and then calls each
// observer, in the order they were attached, whoever writes and whether or not
// the value changed. Controls bound to a setting are observers too.

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <QString>

namespace lumarix {

template <typename T>
class Observable {
  public:
    using Observer = std::function<void(const T&)>;

    explicit Observable(T initial = T{}) : value_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value_; }

    void set(T value) {
        value_ = std::move(value);
        // By index: an observer may attach another one while it runs.
        for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i](value_);
    }

    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

  private:
    T value_;
    std::vector<Observer> observers_;
};

using TextSetting = Observable<QString>;
using DoubleSetting = Observable<double>;
using SwitchSetting = Observable<bool>;

// A whole number. A value written with a fraction is stored with the fraction
// cut off (toward zero): 57.9 reads back as 57.
class WholeNumberSetting : public Observable<int> {
  public:
    explicit WholeNumberSetting(int initial = 0) : Observable<int>(initial) {}
    void set(double value) { Observable<int>::set(static_cast<int>(std::trunc(value))); }
};

}  // namespace lumarix
