#include "app/session/background_jobs.hpp"

#include <memory>
#include <utility>

namespace lumarix {

BackgroundJobs::~BackgroundJobs() {
    for (auto& [number, job] : jobs_) {
        if (job.closing == OnClosing::stop) job.thread.request_stop();
    }
    for (auto& [number, job] : jobs_) {
        if (job.thread.joinable()) job.thread.join();
    }
    // The mailbox goes next and takes the deliveries still waiting with it.
}

std::uint64_t BackgroundJobs::start(Work work, OnClosing closing) {
    const std::uint64_t number = ++started_;
    const auto shared = std::make_shared<Work>(std::move(work));
    auto body = [this, number, shared](const std::stop_token& stop) {
        Delivery delivery = (*shared)(stop);
        mailbox_.post(
            [this, number, delivery = std::move(delivery)] { deliver(number, delivery); });
    };
    Job& job = jobs_[number];
    job.closing = closing;
    try {
        job.thread = std::jthread(std::move(body));
    } catch (...) {
        // No thread to be had: the work runs here; it is delivered as any other.
        std::stop_source never;
        Delivery delivery = (*shared)(never.get_token());
        mailbox_.post(
            [this, number, delivery = std::move(delivery)] { deliver(number, delivery); });
    }
    return number;
}

void BackgroundJobs::stop(std::uint64_t job) {
    if (auto found = jobs_.find(job); found != jobs_.end()) found->second.thread.request_stop();
}

void BackgroundJobs::deliver(std::uint64_t job, const Delivery& delivery) {
    // The thread has posted its delivery, its last act: it ends at once.
    if (auto done = jobs_.find(job); done != jobs_.end()) {
        if (done->second.thread.joinable()) done->second.thread.join();
        jobs_.erase(done);
    }
    if (delivery) delivery();
}

}  // namespace lumarix
