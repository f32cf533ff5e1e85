/*
 * Keeps windows as plain state in memory. Each call on a window changes its fields and, in most
 * cases, writes a line to the shared recorder, while real changes of position or size also queue
 * an event on the loop. The system hands out windows that the caller owns and keeps only raw
 * pointers to them, which each window adds on construction and removes on destruction. The system
 * must therefore outlive its windows.
 */
#include "platform/fake/fake_windows.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace talvo_browser::platform::fake {

namespace {
std::int32_t to_px(double logical, double scale) {
  return static_cast<std::int32_t>(std::lround(logical * scale));
}
}  // namespace

// The size is converted at the default scale of 1.0 and is not held to the minimum here. No event
// is queued for the initial geometry.
FakeWindow::FakeWindow(FakeWindowSystem& system, WindowId id, const WindowOptions& options)
    : system_(system),
      id_(id),
      options_(options),
      title_(options.title),
      position_(options.position.value_or(PhysicalPoint{0, 0})),
      min_size_(options.min_inner_size) {
  client_size_ = {to_px(options.inner_size.width, scale_), to_px(options.inner_size.height, scale_)};
  if (options.owner != nullptr) owner_id_ = options.owner->id();
  options_.owner = nullptr;  // the owner may go first
  system_.live_[id_] = this;
}

// The id leaves the live map before the callback runs, so looking it up from there gives nullptr.
FakeWindow::~FakeWindow() {
  system_.live_.erase(id_);
  record("destroy");
  if (system_.on_destroyed) system_.on_destroyed(id_);
}

void FakeWindow::record(const std::string& what) {
  system_.recorder_.record(fmt::format("window {} {}", id_, what));
}

void FakeWindow::show() {
  visible_ = true;
  record("show");
}

void FakeWindow::show_without_focus() {
  visible_ = true;
  record("show without focus");
}

void FakeWindow::hide() {
  visible_ = false;
  record("hide");
}

void FakeWindow::set_title(std::string_view title) {
  title_ = title;
  record(fmt::format("title {}", title));
}

void FakeWindow::move_to(PhysicalPoint position) {
  if (position == position_) return;
  position_ = position;
  fire(window_event::Moved{position});
}

// Clamps before comparing, so a request that ends at the current size queues nothing. With a
// minimum of 400x300 at scale 1.5 the floor is 600x450, and asking for 500x500 gives 600x500.
void FakeWindow::resize_to(PhysicalSize size) {
  auto min_w = to_px(min_size_.width, scale_);
  auto min_h = to_px(min_size_.height, scale_);
  size.width = std::max(size.width, min_w);
  size.height = std::max(size.height, min_h);
  if (size == client_size_) return;
  client_size_ = size;
  fire(window_event::Resized{size});
}

void FakeWindow::set_outer_position(PhysicalPoint position) {
  record(fmt::format("move {},{}", position.x, position.y));
  move_to(position);
}

void FakeWindow::set_client_rect(PhysicalRect rect) {
  record(fmt::format("rect {},{} {}x{}", rect.x, rect.y, rect.width, rect.height));
  move_to({rect.x, rect.y});
  resize_to({rect.width, rect.height});
}

void FakeWindow::set_min_inner_size(LogicalSize size) {
  min_size_ = size;
  record(fmt::format("min size {}x{}", size.width, size.height));
  // Reapplies the current size, so a window below the new minimum grows and reports it, while a
  // larger one stays silent.
  resize_to(client_size_);
}

// Sets the flag only: position and size stay as they were and no event is queued.
void FakeWindow::set_maximized(bool maximized) {
  maximized_ = maximized;
  record(maximized ? "maximize" : "restore");
}

void FakeWindow::set_minimized(bool minimized) {
  minimized_ = minimized;
  record(minimized ? "minimize" : "unminimize");
}

void FakeWindow::set_fullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  record(fullscreen ? "fullscreen" : "leave fullscreen");
}

bool FakeWindow::focus() {
  record("focus");
  // The planned failure is asked for first, even when the window is hidden or minimized. A refused
  // focus is recorded but not counted.
  if (system_.recorder_.take_failure("focus") || !visible_ || minimized_) return false;
  ++focus_count_;
  return true;
}

void FakeWindow::raise() { record("raise"); }

Result<void> FakeWindow::start_drag_move() {
  record("drag move");
  if (auto e = system_.recorder_.take_failure("start_drag_move")) return std::unexpected(*e);
  return {};
}

Result<void> FakeWindow::start_drag_resize(ResizeEdge edge) {
  record("drag resize " + std::string(resize_edge_name(edge)));
  if (auto e = system_.recorder_.take_failure("start_drag_resize")) return std::unexpected(*e);
  return {};
}

void FakeWindow::set_cursor(Cursor cursor) {
  cursor_ = cursor;
  record(cursor == Cursor::ResizeEastWest ? "cursor ew-resize" : "cursor default");
}

// Looks up the screen by the centre of the client area: x 100 with width 801 gives 500, as the
// half is cut off.
std::optional<ScreenInfo> FakeWindow::screen() const {
  return system_.screen_nearest({position_.x + client_size_.width / 2,
                                 position_.y + client_size_.height / 2});
}

void FakeWindow::fire(WindowEventKind kind) {
  system_.loop_.queue_window_event(WindowEvent{id_, std::move(kind)});
}

FakeWindowSystem::FakeWindowSystem(FakeRecorder& recorder, FakeEventLoop& loop)
    : recorder_(recorder), loop_(loop) {
  screens_.push_back(ScreenInfo{"fake-0", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0, true});
}

Result<std::unique_ptr<Window>> FakeWindowSystem::create_window(const WindowOptions& options) {
  recorder_.record(fmt::format("create window {}", options.title));
  if (auto e = recorder_.take_failure("create_window")) return std::unexpected(*e);
  // The id is taken only after the failure check, so a failed creation uses none up.
  return std::make_unique<FakeWindow>(*this, next_id_++, options);
}

FakeWindow* FakeWindowSystem::window(WindowId id) const {
  auto it = live_.find(id);
  return it == live_.end() ? nullptr : it->second;
}

// The map is ordered by id, so windows come out in the order they were created.
std::vector<FakeWindow*> FakeWindowSystem::windows() const {
  std::vector<FakeWindow*> out;
  for (auto& [id, w] : live_) out.push_back(w);
  return out;
}

}  // namespace talvo_browser::platform::fake
