#pragma once
// A visitor of a variant made of one lambda per alternative: std::visit(Overload{...}, v).

namespace talvo_browser::core {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Spelled out: not every compiler the project builds with deduces an aggregate's arguments.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace talvo_browser::core
