// A thread that runs one task beside the caller: started by the
// constructor, joined by join() or, at the latest, by the destructor. An
// exception the task throws reaches whoever calls join(), as it was thrown.
#ifndef WORKER_H
#define WORKER_H

#include <exception>
#include <thread>
#include <utility>

struct Worker {
    std::exception_ptr error; // before the thread: set on it
    std::thread thread;

    template <class Task>
    explicit Worker(Task task)
        : thread([this, task = std::move(task)]() mutable {
              try {
                  task();
              } catch (...) {
                  error = std::current_exception();
              }
          })
    {
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Waits for the task to end; throws what it threw.
    void join()
    {
        if (thread.joinable())
            thread.join();
        if (error)
            std::rethrow_exception(std::exchange(error, nullptr));
    }

    ~Worker()
    {
        if (thread.joinable())
            thread.join();
    }
};

#endif
