// CSonvox: buffer copies, the count of queued buffers, the interval queue
// and the worker that takes finished buffers back.
#include "libs/sonvox/sonvox.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "libs/sonvox/sonvox_device.h"
#include "libs/sonvox/sonvox_worker.h"

namespace {

// A buffer copy as the device holds it; the generation tells done notices
// of buffers written before the last reset from those written after it.
struct SONVOX_BUFFER {
    WAVE_HEADER header;
    uint64_t generation;
};

}  // namespace

CSonvox::CSonvox()
    : QueuedBuffers(0), m_worker(nullptr), m_device(nullptr), m_format{}, m_lastResult(SONVOX_OK),
      m_lastPosition(0), m_current{0, 0}, m_tracking(0), m_generation(0)
{
}

CSonvox::~CSonvox()
{
    WaveOutClose();
}

int CSonvox::WaveOutNotification(WAVE_HEADER*)
{
    return 1;
}

int CSonvox::WaveOutOpen(uint32_t rate, uint32_t bits)
{
    if (m_worker != nullptr || m_device != nullptr)
        WaveOutClose();
    {
        std::lock_guard<std::mutex> guard(m_intervalLock);
        m_current = {0, 0};
    }
    m_format = {};
    m_format.formatTag = 1;
    m_format.channels = 1;
    m_format.samplesPerSec = rate;
    m_format.blockAlign = static_cast<uint16_t>(bits / 8);
    m_format.avgBytesPerSec = rate * (bits / 8);
    m_format.bitsPerSample = static_cast<uint16_t>(bits);
    m_format.extraSize = 0;
    m_lastPosition = 0;

    m_worker = new CSonvoxWorker(this);
    CSonvoxWorker* worker = m_worker;
    int result = SONVOX_OK;
    m_device = CSonvoxDevice::Open(
        m_format, [worker](WAVE_HEADER* copy) { worker->Post({SONVOX_MSG_DONE, copy}); }, &result, &m_volume);
    m_lastResult = result;
    return m_device != nullptr ? 1 : 0;
}

void CSonvox::SetVolume(int percent)
{
    m_volume = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

void CSonvox::WaveOutClose()
{
    if (m_device != nullptr) {
        delete m_device;  // every queued copy comes back as done first
        m_device = nullptr;
        m_lastResult = SONVOX_OK;
    }
    {
        std::lock_guard<std::mutex> guard(m_intervalLock);
        m_intervals.clear();
        m_current = {0, 0};
    }
    if (m_worker != nullptr) {
        m_worker->Post({SONVOX_MSG_QUIT, nullptr});
        delete m_worker;  // joins after the done messages before the quit
        m_worker = nullptr;
    }
}

int CSonvox::WaveOutWrite(WAVE_HEADER* header)
{
    return Write(header, nullptr);
}

int CSonvox::WaveOutWrite(WAVE_HEADER* header, const AUDIO_INTERVAL& interval)
{
    return Write(header, &interval);
}

int CSonvox::Write(WAVE_HEADER* header, const AUDIO_INTERVAL* interval)
{
    std::lock_guard<std::mutex> guard(m_intervalLock);
    m_tracking = interval != nullptr ? 1 : 0;
    if (m_device == nullptr)
        return 0;
    if (header == nullptr || header->bytesRecorded > header->bufferLength ||
        (header->data == nullptr && header->bytesRecorded > 0)) {
        m_lastResult = SONVOX_BAD_HEADER;
        return 0;
    }
    auto* copy = new (std::nothrow) SONVOX_BUFFER{*header, m_generation};
    uint8_t* data = new (std::nothrow) uint8_t[header->bufferLength > 0 ? header->bufferLength : 1];
    if (copy == nullptr || data == nullptr) {
        delete copy;
        delete[] data;
        m_lastResult = SONVOX_NO_MEMORY;
        return 0;
    }
    if (header->bytesRecorded > 0)
        std::memcpy(data, header->data, header->bytesRecorded);
    std::memset(data + header->bytesRecorded, m_format.bitsPerSample == 8 ? 0x80 : 0x00,
                header->bufferLength - header->bytesRecorded);
    copy->header.data = data;
    // Counted before the device can finish it; the worker takes this lock
    // before it looks at the count or the queue.
    QueuedBuffers.fetch_add(1);
    if (interval != nullptr) {
        if (m_intervals.empty())
            m_current = *interval;
        m_intervals.push_back(*interval);
    }
    m_device->Write(&copy->header);
    m_lastResult = SONVOX_OK;
    return 1;
}

void CSonvox::BufferDone(WAVE_HEADER* header)
{
    auto* copy = reinterpret_cast<SONVOX_BUFFER*>(header);
    uint64_t generation = copy->generation;
    delete[] copy->header.data;
    delete copy;
    std::lock_guard<std::mutex> guard(m_intervalLock);
    // Buffers returned by a reset were uncounted by it and leave the (new)
    // interval queue alone.
    if (generation != m_generation)
        return;
    int32_t queued = QueuedBuffers.load();
    while (queued > 0 && !QueuedBuffers.compare_exchange_weak(queued, queued - 1)) {
    }
    if (queued <= 0 || m_tracking != 1 || m_intervals.empty())
        return;
    m_intervals.pop_front();
    if (!m_intervals.empty())
        m_current = m_intervals.front();
}

int CSonvox::WaveOutProc(CSonvox* instance, CSonvoxWorker* worker)
{
    for (;;) {
        SONVOX_MESSAGE message = worker->Get();
        if (message.id == SONVOX_MSG_QUIT)
            return 0;
        if (message.id == SONVOX_MSG_DONE && message.header != nullptr)
            instance->BufferDone(message.header);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int CSonvox::waveOutPause()
{
    if (m_device == nullptr) {
        m_lastResult = SONVOX_NO_DEVICE;
        return 0;
    }
    m_lastResult = m_device->Pause();
    return 1;
}

int CSonvox::waveOutRestart()
{
    if (m_device == nullptr) {
        m_lastResult = SONVOX_NO_DEVICE;
        return 0;
    }
    m_lastResult = m_device->Restart();
    return 1;
}

int CSonvox::waveOutReset()
{
    if (m_device == nullptr) {
        m_lastResult = SONVOX_NO_DEVICE;
        return 0;
    }
    {
        // Every buffer written so far is done from here on, so the count
        // is right at once, not when the worker has taken them all back.
        std::lock_guard<std::mutex> guard(m_intervalLock);
        ++m_generation;
        QueuedBuffers.store(0);
    }
    m_device->Reset();
    {
        std::lock_guard<std::mutex> guard(m_intervalLock);
        m_intervals.clear();
        m_current = {0, 0};
    }
    m_lastResult = SONVOX_OK;
    return 1;
}

int CSonvox::GetInterval(uint32_t pair[2])
{
    std::lock_guard<std::mutex> guard(m_intervalLock);
    pair[0] = m_current.low;
    pair[1] = m_current.high;
    return 1;
}

int CSonvox::CheckPoint()
{
    uint32_t position = m_device != nullptr ? m_device->Position() : 0;
    if (position != 0 && position == m_lastPosition)
        return 0;
    m_lastPosition = position;
    return 1;
}
