/* Starts the Bluetooth library's runtime as an application would, through its public headers
 * only: 1000 events reach the consumer in order, then a full queue loses one event and the
 * consumer hears of it through one internal-error event. Prints the library's threads while it
 * runs and after the last stop; exits 0 when everything arrived as it should. */

#include <quenta/qjeventq.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjworker.h>

#include <dirent.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

enum { kInOrder = 1000, kBehindHeld = EVENTQ_NUM_EVENTS - 1, kHeldEvent = 5000 };

/* Guards the counts below; the library's event thread updates them, the main thread waits. */
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static uint32_t received[kInOrder + EVENTQ_NUM_EVENTS + 2];
static unsigned count;
static int holding;  /* the consumer waits while it holds an event */
static int released;

static void consume(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    (void)service;
    (void)fid;
    pthread_mutex_lock(&mutex);
    if (param != NULL && event < kInOrder && *(const uint32_t*)param != event) {
        event = 0xDEAD; /* the parameter copy does not belong to this event */
    }
    if (count < sizeof received / sizeof received[0]) {
        received[count] = event;
    }
    ++count;
    if (event == kHeldEvent) {
        holding = 1;
        pthread_cond_broadcast(&changed);
        while (!released) {
            pthread_cond_wait(&changed, &mutex);
        }
    }
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&mutex);
}

static void waitForCount(unsigned n)
{
    pthread_mutex_lock(&mutex);
    while (count < n) {
        pthread_cond_wait(&changed, &mutex);
    }
    pthread_mutex_unlock(&mutex);
}

/* Counts the library's threads among the process's; prints every thread's name when `when` is
 * given. */
static int libraryThreads(const char* when)
{
    static const char* const library[] = {"JobQ1", "JobQ2", "JobQ3", "JobQ4", "JobQ5", "logTask", "OSALTimer"};
    DIR* dir = opendir("/proc/self/task");
    struct dirent* entry;
    int found = 0;
    unsigned k;
    if (when != NULL) {
        printf("threads %s:", when);
    }
    while (dir != NULL && (entry = readdir(dir)) != NULL) {
        char path[300];
        char name[32] = "";
        FILE* comm;
        if (entry->d_name[0] == '.') {
            continue;
        }
        snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
        comm = fopen(path, "r");
        if (comm != NULL) {
            if (fgets(name, sizeof name, comm) != NULL) {
                name[strcspn(name, "\n")] = '\0';
                if (when != NULL) {
                    printf(" %s", name);
                }
                for (k = 0; k < sizeof library / sizeof library[0]; ++k) {
                    found += strcmp(name, library[k]) == 0;
                }
            }
            fclose(comm);
        }
    }
    if (dir != NULL) {
        closedir(dir);
    }
    if (when != NULL) {
        printf("\n");
    }
    return found;
}

/* A joined thread leaves the process's list a moment after the join returns: the kernel wakes
 * the joiner before it has released the thread. Waits up to two seconds for the list to catch up. */
static void awaitThreadsGone(void)
{
    const struct timespec moment = {0, 10 * 1000 * 1000};
    int tries;
    for (tries = 0; tries < 200 && libraryThreads(NULL) != 0; ++tries) {
        nanosleep(&moment, NULL);
    }
}

static QJSTATUS_t send(uint32_t event, int tryOnly)
{
    QJEVENTQ_Event_t record;
    QJWORKER_InvokeId_t id;
    memset(&record, 0, sizeof record);
    record.event = event;
    record.fid = QUENTA_FID_NONE;
    record.param = &event;
    record.length = sizeof event;
    return tryOnly ? QJWORKER_TryInvokeWithEventQ(&id, &record) : QJWORKER_InvokeWithEventQ(&id, &record);
}

int main(void)
{
    const struct timespec pause = {0, 1000000};
    unsigned i;
    int failures = 0;

    QJLOG_SetOutputMask(QJLOG_OUTPUT_CONSOLE);
    QJOSAL_Init();
    QJLOG_Init(NULL, NULL);
    if (QJWORKER_Init() != QJSTATUS_OK || QJEVENTQ_Init(consume) != QJSTATUS_OK) {
        printf("start failed\n");
        return 1;
    }

    for (i = 1; i <= kInOrder; ++i) {
        /* The queue holds 160 events: a full queue is waited out, not overrun. */
        while (send(i, 1) == QJSTATUS_NO_MEMORY) {
            nanosleep(&pause, NULL);
        }
    }
    waitForCount(kInOrder);
    for (i = 0; i < kInOrder; ++i) {
        if (received[i] != i + 1) {
            printf("event %u arrived as %u\n", i + 1, (unsigned)received[i]);
            ++failures;
            break;
        }
    }
    printf("%u events received in order\n", (unsigned)kInOrder);

    send(kHeldEvent, 0);
    pthread_mutex_lock(&mutex);
    while (!holding) {
        pthread_cond_wait(&changed, &mutex);
    }
    pthread_mutex_unlock(&mutex);
    failures += libraryThreads("while running") != 7;
    for (i = 1; i <= kBehindHeld; ++i) {
        failures += send(kInOrder + i, 0) != QJSTATUS_OK;
    }
    if (send(9999, 0) != QJSTATUS_NO_MEMORY) {
        printf("a full queue took an event\n");
        ++failures;
    }
    pthread_mutex_lock(&mutex);
    released = 1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&mutex);
    waitForCount(kInOrder + 1 + kBehindHeld + 1);
    for (i = 1; i <= kBehindHeld; ++i) {
        failures += received[kInOrder + i] != kInOrder + i;
    }
    printf("after the overflow: event %u\n", (unsigned)received[kInOrder + 1 + kBehindHeld]);
    failures += received[kInOrder + 1 + kBehindHeld] != QUENTA_EVENT_INTERNAL_ERROR;

    failures += QJEVENTQ_DeInit() != QJSTATUS_OK;
    QJWORKER_DeInit();
    QJLOG_DeInit();
    QJOSAL_DeInit();
    awaitThreadsGone();
    failures += libraryThreads("after the last stop") != 0;
    printf(failures == 0 ? "all events as expected\n" : "%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
