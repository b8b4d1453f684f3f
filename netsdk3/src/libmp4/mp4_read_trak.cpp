// The sample tables of one track: where a sample lies, how long it lasts, seeking.
#include <string.h>

#include <algorithm>

#include "mp4_common.h"
#include "mp4_read_atoms.h"

// The children come first because the lookups below search them. The table pointers are borrowed
// from this subtree and live as long as it does. Once this succeeds, the four required tables are
// present, which the other methods rely on without checking.
int CMP4Read_atom_trak::Parse() {
    if (ParseChildren() != 0) return -1;
    m_bInit = true;
    auto *hdlr = dynamic_cast<CMP4Read_atom_hdlr *>(Find("mdia.hdlr"));
    m_video = hdlr && !memcmp(hdlr->m_handler, "vide", 4);
    m_stts = dynamic_cast<CMP4Read_atom_stts *>(Find("mdia.minf.stbl.stts"));
    m_stsc = dynamic_cast<CMP4Read_atom_stsc *>(Find("mdia.minf.stbl.stsc"));
    m_stsz = dynamic_cast<CMP4Read_atom_stsz *>(Find("mdia.minf.stbl.stsz"));
    m_stco = dynamic_cast<CMP4Read_atom_stco *>(Find("mdia.minf.stbl.stco"));
    m_stss = dynamic_cast<CMP4Read_atom_stss *>(Find("mdia.minf.stbl.stss"));
    m_amr = !m_video && Find("mdia.minf.stbl.stsd.samr");
    m_mjpeg = m_video && Find("mdia.minf.stbl.stsd.mjpa");
    // Without its tables a track cannot be read at all.
    if (!MP4_CHECK(m_stts && m_stsc && m_stsz && m_stco)) return -1;
    // A missing sync table is only logged; every sample then counts as a sync sample.
    if (m_video && !m_mjpeg) MP4_CHECK(m_stss);
    return SampleCountFits(m_file->GetSize()) ? 0 : -1;
}

// Checks the count against each table in turn, with sums in 64 bits so that large 32-bit values
// cannot wrap.
bool CMP4Read_atom_trak::SampleCountFits(uint64_t fileSize) const {
    uint64_t count = m_stsz->m_count;
    if (m_stsz->m_size && count * m_stsz->m_size > fileSize) return false;
    uint64_t timed = 0;
    for (const auto &r : m_stts->m_stts) timed += r.count;
    if (count > timed) return false;
    // Samples the sample-to-chunk entries place into the chunks that exist.
    const auto &entries = m_stsc->m_stsc;
    uint64_t chunks = m_stco->m_offsets.size(), placed = 0;
    for (size_t i = 0; i < entries.size() && placed < count; i++) {
        uint64_t first = entries[i].firstChunk;
        // An entry holds until the next one's first chunk, the last until the final chunk. With 6
        // chunks, 3 samples each from chunk 1 and 1 each from chunk 5 place 4 x 3 + 2 x 1 = 14
        // samples.
        uint64_t next = i + 1 < entries.size() ? entries[i + 1].firstChunk : chunks + 1;
        // Stopping here leaves placed below count, so a disordered table fails the track.
        if (first == 0 || next > chunks + 1 || next <= first) break;
        placed += (next - first) * entries[i].samples;
    }
    return count <= placed;
}

// Finds the chunk that holds s, then adds the sizes of the samples before it in that chunk. At 3
// samples per chunk from chunk 1, sample 7 lies in the third chunk behind sample 6.
int64_t CMP4Read_atom_trak::SampleOffset(uint32_t s) const {
    const auto &entries = m_stsc->m_stsc;
    uint64_t first = 0;  // first sample of the entry
    for (size_t i = 0; i < entries.size(); i++) {
        const auto &e = entries[i];
        uint64_t chunks;
        if (i + 1 < entries.size()) {
            if (entries[i + 1].firstChunk <= e.firstChunk) break;
            chunks = entries[i + 1].firstChunk - e.firstChunk;
        } else {
            if (e.firstChunk == 0 || e.firstChunk > m_stco->m_offsets.size()) break;
            chunks = m_stco->m_offsets.size() - e.firstChunk + 1;
        }
        uint64_t covered = chunks * e.samples;
        // An entry with 0 samples covers nothing and is passed over, so the divisions below never
        // divide by zero.
        if (s < first + covered) {
            uint64_t chunk = e.firstChunk - 1 + (s - first) / e.samples;
            uint32_t inChunk = (uint32_t)((s - first) % e.samples);
            if (!MP4_CHECK(chunk < m_stco->m_offsets.size())) return -1;
            uint64_t offset = m_stco->m_offsets[chunk];
            if (m_stsz->m_size)
                offset += (uint64_t)inChunk * m_stsz->m_size;
            else
                for (uint32_t k = s - inChunk; k < s; k++) offset += m_stsz->m_sizes[k];
            return (int64_t)offset;
        }
        first += covered;
    }
    VS_LOG_ERR("invalid sample index for mp4 file!\n");
    MP4_REPORT("FALSE");
    return -1;
}

uint32_t CMP4Read_atom_trak::SampleDuration(uint32_t s) const {
    uint64_t first = 0;
    for (const auto &r : m_stts->m_stts) {
        if (s < first + r.count) return r.delta;
        first += r.count;
    }
    return 0;
}

// Adds up whole runs, then the part inside the run: after 10 samples of 3000, sample 12 in a run
// of 1500 starts at 30000 + 2 x 1500 = 33000. Past the last run it gives the total duration.
uint64_t CMP4Read_atom_trak::SampleTime(uint32_t s) const {
    uint64_t first = 0, time = 0;
    for (const auto &r : m_stts->m_stts) {
        if (s < first + r.count) return time + (s - first) * (uint64_t)r.delta;
        first += r.count;
        time += (uint64_t)r.count * r.delta;
    }
    return time;
}

bool CMP4Read_atom_trak::IsSyncSample(uint32_t s) const {
    if (!m_video) MP4_REPORT("FALSE");
    if (!m_video || !m_stss || m_mjpeg) return true;
    const auto &n = m_stss->m_numbers;
    return std::binary_search(n.begin(), n.end(), (uint64_t)s + 1);
}

bool CMP4Read_atom_trak::NextSyncSample(uint32_t s, uint32_t *found) const {
    if (s >= SampleCount()) return false;
    if (!m_video || !m_stss || m_mjpeg) {
        *found = s;
        return true;
    }
    const auto &n = m_stss->m_numbers;  // 1-based sample numbers
    // With sync numbers 1, 26 and 51, index 10 looks for 11 or more, finds 26 and gives index 25.
    auto it = std::lower_bound(n.begin(), n.end(), (uint64_t)s + 1);
    if (it == n.end() || *it > SampleCount()) return false;
    *found = *it - 1;
    return true;
}

bool CMP4Read_atom_trak::PrevSyncSample(uint32_t s, uint32_t *found) const {
    if (SampleCount() == 0) return false;
    // An index past the end is pulled back to the last sample, whereas NextSyncSample refuses it.
    s = std::min(s, SampleCount() - 1);
    if (!m_video || !m_stss || m_mjpeg) {
        *found = s;
        return true;
    }
    const auto &n = m_stss->m_numbers;
    auto it = std::upper_bound(n.begin(), n.end(), (uint64_t)s + 1);
    // The entry before the upper bound is the last one not above s + 1. A stored 0 is no valid
    // number and would wrap when 1 is subtracted.
    if (it == n.begin() || *(it - 1) == 0) return false;
    *found = *(it - 1) - 1;
    return true;
}

int CMP4Read_atom_trak::SeekToTime(uint64_t t) {
    uint32_t count = SampleCount();
    if (count == 0) return -1;
    // The last sample stays the target when t lies beyond every run.
    uint64_t first = 0, start = 0, target = count - 1;
    for (const auto &r : m_stts->m_stts) {
        uint64_t end = start + (uint64_t)r.count * r.delta;
        if (t < end && r.delta) {
            // Adding half a delta rounds to the nearest start: at 3000 per sample, 4000 gives
            // index 1 and 4600 gives 2. Near the end of a run this can reach the next run's first
            // sample, hence the limit below. A run of one sample always gives that sample.
            uint64_t index = r.count >= 2 ? (r.delta / 2 + t - start) / r.delta : 0;
            target = std::min<uint64_t>(first + index, count - 1);
            break;
        }
        first += r.count;
        start = end;
    }
    m_sample = (uint32_t)target;
    // The time becomes the start of the chosen sample, not the requested t.
    m_time = SampleTime(m_sample);
    return 0;
}
