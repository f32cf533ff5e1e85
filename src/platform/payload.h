#pragma once
// A move-only box that owns one value of any type. The event loop carries the core's own
// event type in it, so the platform never needs to know that type.

#include <memory>
#include <typeinfo>
#include <utility>

namespace talvo_browser::platform {

class Payload {
 public:
  Payload() = default;
  Payload(Payload&&) noexcept = default;
  Payload& operator=(Payload&&) noexcept = default;
  Payload(const Payload&) = delete;
  Payload& operator=(const Payload&) = delete;

  template <class T>
  static Payload of(T value) {
    Payload p;
    p.box_ = std::make_unique<Holder<T>>(std::move(value));
    return p;
  }

  bool empty() const { return box_ == nullptr; }

  template <class T>
  bool holds() const {
    return box_ != nullptr && box_->type() == typeid(T);
  }

  // The boxed value, or nullptr when the box is empty or holds another type.
  template <class T>
  T* get() {
    return holds<T>() ? &static_cast<Holder<T>*>(box_.get())->value : nullptr;
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual const std::type_info& type() const = 0;
  };
  template <class T>
  struct Holder final : Base {
    explicit Holder(T v) : value(std::move(v)) {}
    const std::type_info& type() const override { return typeid(T); }
    T value;
  };

  std::unique_ptr<Base> box_;
};

}  // namespace talvo_browser::platform
