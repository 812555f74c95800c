/*
 * Implements the pthread worker pool. Workers form a singly linked list under a recursive pool
 * lock, each with its own lock and condition for handing over one job. tp_process_job marks the
 * first idle worker busy or adds a worker up to the maximum; at the maximum it sleeps a second and
 * looks again. It then hands the job over under the worker lock. The manager thread retires one
 * idle worker per period. tp_destroy stops the manager before the workers.
 */
#include "ThreadPool.h"

#include <unistd.h>

#include <new>

namespace {

constexpr int kManageStepMs = 50;
constexpr int kWaitForWorkerMs = 1000;

// usleep counts microseconds, so 50 ms becomes 50000.
void SleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// Called only once the thread has been joined or was never created.
void FreeWorker(tp_worker* worker)
{
    pthread_mutex_destroy(&worker->lock);
    pthread_cond_destroy(&worker->cond);
    delete worker;
}

// Wakes a worker to end; a job it runs or has been handed finishes first.
void StopWorker(tp_worker* worker)
{
    pthread_mutex_lock(&worker->lock);
    worker->exit = true;
    pthread_cond_broadcast(&worker->cond);
    pthread_mutex_unlock(&worker->lock);
    // The join waits for the worker to return, so its lock and condition are not destroyed in use.
    pthread_join(worker->thread, nullptr);
    FreeWorker(worker);
}

tp_worker* FirstIdle(tp_pool* pool, tp_worker** before)
{
    // The predecessor is reported so the caller can unlink from the singly linked list; it is null
    // when the idle worker is the head.
    tp_worker* previous = nullptr;
    for (tp_worker* worker = pool->head; worker != nullptr; previous = worker, worker = worker->next) {
        if (!worker->busy.load()) {
            if (before != nullptr) *before = previous;
            return worker;
        }
    }
    return nullptr;
}

void RetireOneIdle(tp_pool* pool)
{
    pthread_mutex_lock(&pool->lock);
    tp_worker* previous = nullptr;
    // Never goes below the minimum: with 4 as minimum and 4 workers, nothing is retired.
    tp_worker* worker = pool->curCount > pool->minCount ? FirstIdle(pool, &previous) : nullptr;
    if (worker != nullptr) {
        (previous != nullptr ? previous->next : pool->head) = worker->next;
        if (pool->tail == worker) pool->tail = previous;
        --pool->curCount;
    }
    pthread_mutex_unlock(&pool->lock);
    // Stopped outside the pool lock, because the join waits for any running job and submitters
    // would be blocked that long.
    if (worker != nullptr) StopWorker(worker);
}

bool EnoughIdle(tp_pool* pool)
{
    pthread_mutex_lock(&pool->lock);
    int idle = 0;
    int count = pool->curCount;
    bool above = count > pool->minCount && pool->head != nullptr;
    for (tp_worker* worker = pool->head; above && worker != nullptr; worker = worker->next) {
        if (!worker->busy.load()) ++idle;
    }
    pthread_mutex_unlock(&pool->lock);
    // Integer percent. With 20 workers and 1 idle, 100/20 is 5, so one is retired; with 21 and 1
    // idle, 100/21 is 4, so none is.
    return above && idle * 100 / count >= 5;
}

}  // namespace

extern "C" {

tp_pool* creat_thread_pool(int minCount, int maxCount)
{
    // The () value-initialises the record, so counts, list pointers and flags start at zero.
    tp_pool* pool = new (std::nothrow) tp_pool();
    if (pool == nullptr) return nullptr;
    pool->init = tp_init;
    pool->process_job = tp_process_job;
    pool->destroy = tp_destroy;
    pool->minCount = minCount;
    pool->maxCount = maxCount;
    // 90 steps of 50 ms, which is 4500 ms.
    pool->managePeriodMs = 90 * kManageStepMs;
    return pool;
}

bool tp_init(tp_pool* pool)
{
    pool->shutdown = false;
    if (pthread_mutexattr_init(&pool->lockAttr) != 0) return false;
    if (pthread_mutexattr_settype(&pool->lockAttr, PTHREAD_MUTEX_RECURSIVE) != 0 ||
        pthread_mutex_init(&pool->lock, &pool->lockAttr) != 0) {
        pthread_mutexattr_destroy(&pool->lockAttr);
        return false;
    }
    // lockMade lets tp_process_job refuse work and tp_destroy skip a lock that was never made.
    pool->lockMade = true;
    if (pthread_create(&pool->manager, nullptr, tp_manage_thread, pool) != 0) return false;
    pool->managerStarted = true;
    pthread_mutex_lock(&pool->lock);
    // On a failure, the workers already added stay in the list for tp_destroy to stop.
    for (int i = 0; i < pool->minCount; ++i) {
        if (add_thread(pool) == nullptr) {
            pthread_mutex_unlock(&pool->lock);
            return false;
        }
    }
    pthread_mutex_unlock(&pool->lock);
    return true;
}

tp_worker* add_thread(tp_pool* pool)
{
    if (pool->curCount >= pool->maxCount) return nullptr;
    tp_worker* worker = new (std::nothrow) tp_worker();
    if (worker == nullptr) return nullptr;
    if (pthread_mutex_init(&worker->lock, nullptr) != 0) {
        delete worker;
        return nullptr;
    }
    if (pthread_cond_init(&worker->cond, nullptr) != 0) {
        pthread_mutex_destroy(&worker->lock);
        delete worker;
        return nullptr;
    }
    if (pthread_create(&worker->thread, nullptr, tp_work_thread, worker) != 0) {
        FreeWorker(worker);
        return nullptr;
    }
    (pool->tail != nullptr ? pool->tail->next : pool->head) = worker;
    pool->tail = worker;
    ++pool->curCount;
    return worker;
}

bool tp_process_job(tp_pool* pool, void (*job)(void*), void* arg)
{
    // Refuses a pool whose init never made the lock.
    if (!pool->lockMade) return false;
    pthread_mutex_lock(&pool->lock);
    tp_worker* worker = FirstIdle(pool, nullptr);
    while (worker == nullptr) {
        pthread_mutex_unlock(&pool->lock);
        // Checked on each round, so a waiting submitter gives up once tp_destroy begins.
        if (pool->shutdown.load()) return false;
        pthread_mutex_lock(&pool->lock);
        worker = add_thread(pool);
        if (worker == nullptr) {
            pthread_mutex_unlock(&pool->lock);
            SleepMs(kWaitForWorkerMs);
            // At the maximum a worker that has become idle takes the job.
            pthread_mutex_lock(&pool->lock);
            worker = FirstIdle(pool, nullptr);
        }
    }
    // Set before the pool lock is released, so another submitter cannot pick the same worker.
    worker->busy = true;
    pthread_mutex_unlock(&pool->lock);
    pthread_mutex_lock(&worker->lock);
    worker->job = job;
    worker->arg = arg;
    worker->pending = true;
    pthread_cond_broadcast(&worker->cond);
    pthread_mutex_unlock(&worker->lock);
    return true;
}

void* tp_work_thread(void* argument)
{
    auto* worker = static_cast<tp_worker*>(argument);
    for (;;) {
        pthread_mutex_lock(&worker->lock);
        while (!worker->pending && !worker->exit) pthread_cond_wait(&worker->cond, &worker->lock);
        // A job handed over just before the stop still runs: dropping it
        // would leave its task running for ever.
        if (!worker->pending) {
            pthread_mutex_unlock(&worker->lock);
            return nullptr;
        }
        void (*job)(void*) = worker->job;
        void* arg = worker->arg;
        pthread_mutex_unlock(&worker->lock);
        // Run with the worker lock released, so StopWorker can set exit meanwhile.
        job(arg);
        pthread_mutex_lock(&worker->lock);
        // pending is cleared before busy. In the other order, a new job handed over in between
        // would have its pending flag erased and never run.
        worker->pending = false;
        pthread_mutex_unlock(&worker->lock);
        worker->busy = false;
    }
}

void* tp_manage_thread(void* argument)
{
    auto* pool = static_cast<tp_pool*>(argument);
    while (!pool->shutdown.load()) {
        // Sleeping in 50 ms steps lets shutdown end the manager within one step.
        for (int slept = 0; slept < pool->managePeriodMs; slept += kManageStepMs) {
            SleepMs(kManageStepMs);
            if (pool->shutdown.load()) return nullptr;
        }
        if (EnoughIdle(pool)) RetireOneIdle(pool);
    }
    return nullptr;
}

void tp_destroy(tp_pool* pool)
{
    if (pool == nullptr) return;
    // Set first, so the manager's loop and any waiting submitter stop.
    pool->shutdown = true;
    // The manager is joined before the list is taken apart, so it cannot retire a worker at the
    // same time.
    if (pool->managerStarted) pthread_join(pool->manager, nullptr);
    while (pool->head != nullptr) {
        tp_worker* worker = pool->head;
        pool->head = worker->next;
        StopWorker(worker);
    }
    if (pool->lockMade) {
        pthread_mutex_destroy(&pool->lock);
        pthread_mutexattr_destroy(&pool->lockAttr);
    }
    delete pool;
}

}  // extern "C"
