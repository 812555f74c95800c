// Plain worker pool: between a minimum and a maximum of worker threads, a job
// handed to the first idle worker in list order, and a manager thread that
// retires one idle worker per period while enough of them are idle.
#pragma once

#include <pthread.h>

#include <atomic>

struct tp_worker {
    pthread_t thread;
    pthread_cond_t cond;
    pthread_mutex_t lock;
    bool pending;  // guarded by lock, as are job and arg
    void (*job)(void*);
    void* arg;
    std::atomic<bool> busy;  // set by the submitter under the pool lock, cleared by the worker
    bool exit;               // guarded by lock
    tp_worker* next;
};

struct tp_pool {
    bool (*init)(tp_pool*);
    bool (*process_job)(tp_pool*, void (*)(void*), void*);
    void (*destroy)(tp_pool*);
    int minCount;
    int curCount;  // guarded by the pool lock, as are head, tail and busy on pick
    int maxCount;
    tp_worker* head;
    tp_worker* tail;
    std::atomic<bool> shutdown;
    pthread_mutex_t lock;
    pthread_mutexattr_t lockAttr;
    bool lockMade;
    pthread_t manager;
    bool managerStarted;
    // The manager wakes managePeriodMs after its last look (4500 in service).
    int managePeriodMs;
};

extern "C" {
// A pool record with both counts, not yet started; null on allocation failure.
tp_pool* creat_thread_pool(int minCount, int maxCount);
bool tp_init(tp_pool* pool);
// False when the job was dropped because the pool shuts down.
bool tp_process_job(tp_pool* pool, void (*job)(void*), void* arg);
// Waits for running jobs, stops every thread, frees the record.
void tp_destroy(tp_pool* pool);
// Pool lock held; null at the maximum count or when a thread cannot be made.
tp_worker* add_thread(tp_pool* pool);
void* tp_work_thread(void* worker);
void* tp_manage_thread(void* pool);
}
