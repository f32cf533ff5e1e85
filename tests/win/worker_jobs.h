#pragma once
// A job table that records every job it is handed, and a name resolver that records every
// host it is asked for, for the tests of the worker starts.

#include <mutex>
#include <string>
#include <vector>

#include "app_state_fixture.h"
#include "core/linkcard/linkcard.h"
#include "win/state/jobs.h"

namespace talvo_browser::win::testing {

struct RecordingResolver final : core::linkcard::Resolver {
  std::optional<std::vector<std::string>> resolve(const std::string& host, std::uint16_t port) const override {
    std::lock_guard lock(mutex);
    asked.push_back(host + ":" + std::to_string(port));
    return std::nullopt;
  }
  mutable std::mutex mutex;
  mutable std::vector<std::string> asked;
};

// The fixture with the recording table and resolver in its services.
struct WorkerFixture {
  AppStateFixture f;
  RecordingResolver resolver;
  std::vector<app::NewsJob> news;
  std::vector<app::ImportJob> imports;
  std::vector<app::FilterJob> filters;
  std::vector<app::UpdateJob> updates;
  std::vector<app::IconJob> icons;
  app::WorkerJobs jobs{
      [this](app::NewsJob j, app::AppProxy) { news.push_back(std::move(j)); },
      [this](app::ImportJob j, app::AppProxy) { imports.push_back(std::move(j)); },
      [this](app::FilterJob j, app::AppProxy) { filters.push_back(std::move(j)); },
      [this](app::UpdateJob j, app::AppProxy) { updates.push_back(std::move(j)); },
      [this](app::IconJob j, app::AppProxy) { icons.push_back(std::move(j)); },
  };
  app::Services services{f.dialogs, f.desktop, f.processes, f.sleeper, f.clock, f.instances, f.threads, resolver, jobs};

  WorkerFixture() { f.state.services = &services; }
  app::AppState& state() { return f.state; }
};

}  // namespace talvo_browser::win::testing
