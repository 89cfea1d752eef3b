// Threads in one place: a group of workers, each running a task, joined by
// the group's destructor at the latest; and a bounded queue to hand work
// from thread to thread. Every thread of the programs is started here, and
// an exception thrown on a worker reaches whoever joins the group, as it
// was thrown.
#ifndef WORKERS_H
#define WORKERS_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>


struct Workers {
    std::mutex lock;
    std::exception_ptr error; // the first exception a task threw
    std::vector<std::thread> threads;

    Workers() = default;
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    // Starts TASK on a thread of its own. Throws std::system_error if the
    // thread cannot start: the owner then stops the tasks already started
    // (as it would at the end) before the group is destroyed.
    template <class Task>
    void start(Task task)
    {
        threads.emplace_back([this, task = std::move(task)]() mutable {
            try {
                task();
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!error)
                    error = std::current_exception();
            }
        });
    }

    // Waits for every task to end.
    void wait()
    {
        for (std::thread &t : threads)
            if (t.joinable())
                t.join();
        threads.clear();
    }

    // Waits for every task to end, then throws the first exception one of
    // them threw, if any.
    void join()
    {
        wait();
        if (error)
            std::rethrow_exception(std::exchange(error, nullptr));
    }

    ~Workers() { wait(); }
};

// A queue of at most ROOM items between threads: push waits for room, pop
// for an item. Once closed, push refuses and pop drains what is left.
template <class T>
struct BoundedQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<T> items;
    std::size_t room;
    bool closed = false;

    explicit BoundedQueue(std::size_t r) : room(r) {}

    // Adds ITEM once there is room; false (ITEM left as it was) if the
    // queue is closed.
    bool push(T &&item)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return closed || items.size() < room; });
        return putBack(std::move(item));
    }

    // Adds ITEM if there is room now; false if not, or closed.
    bool tryPush(T &&item)
    {
        return tryPushBelow(std::move(item), room);
    }

    // Adds ITEM if the queue holds fewer than LIMIT items (at most its
    // room) now; false if not, or closed.
    bool tryPushBelow(T &&item, std::size_t limit)
    {
        std::lock_guard<std::mutex> hold(lock);
        return items.size() < std::min(limit, room) && putBack(std::move(item));
    }

    // Takes the first item into ITEM once there is one; false once the
    // queue is closed and empty.
    bool pop(T &item)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return closed || !items.empty(); });
        return takeFront(item);
    }

    // Takes the first item into ITEM if there is one now.
    bool tryPop(T &item)
    {
        std::lock_guard<std::mutex> hold(lock);
        return takeFront(item);
    }

    // No more pushes; with DROP, what is left is dropped too.
    void close(bool drop = false)
    {
        std::lock_guard<std::mutex> hold(lock);
        closed = true;
        if (drop)
            items.clear();
        changed.notify_all();
    }

private:
    // With LOCK held: ITEM added at the back, unless closed.
    bool putBack(T &&item)
    {
        if (closed)
            return false;
        items.push_back(std::move(item));
        changed.notify_all();
        return true;
    }

    // With LOCK held: the first item taken into ITEM, if there is one.
    bool takeFront(T &item)
    {
        if (items.empty())
            return false;
        item = std::move(items.front());
        items.pop_front();
        changed.notify_all();
        return true;
    }
};

// Stops WORKERS, the threads at the other end of QUEUE, however their
// owner ends: the one order in which no thread waits in vain. The queue is
// closed and what is left in it dropped, so that a worker waiting to push
// or to pop gives up; then every worker is waited for.
template <class T>
void stopQueue(BoundedQueue<T> &queue, Workers &workers)
{
    queue.close(true);
    workers.wait();
}

// Closes QUEUE when it goes out of scope, however the scope is left: what
// a task that feeds or drains a queue holds, so that the thread at the
// other end never waits for it in vain.
template <class T>
struct ClosesQueue {
    BoundedQueue<T> &queue;
    ~ClosesQueue() { queue.close(); }
};

#endif
