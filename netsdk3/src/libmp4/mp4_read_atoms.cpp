/*
 * Turns the bytes of an MP4 file into a tree of atoms. ParseChildren reads a box header, has
 * Create choose the class for its type, sets the child's bounds and calls its Parse, which either
 * reads fields and tables or descends further. All atoms read through one shared file handle, so
 * each m_cur has to match the file position while its atom is reading, and the parent seeks to the
 * child's end afterwards. Find then walks the finished tree by path.
 */
#include "mp4_read_atoms.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "mp4_common.h"

namespace {

// Deeper nesting than any file of this format has; stops a crafted file from
// exhausting the stack.
constexpr uint32_t kMaxDepth = 16;
constexpr size_t kMaxPath = 1023;

}  // namespace

// An atom owns its children, so deleting the root frees the whole tree.
CMP4Read_atom::~CMP4Read_atom() {
    for (CMP4Read_atom *a : m_children) delete a;
}

// Compares four bytes, so type needs no terminator. Types without a class, such as mjpa or ulaw,
// become plain atoms that only show their presence. The numbers 8 and 78 are the fixed bytes that
// precede the child boxes of stsd and of a visual sample entry.
CMP4Read_atom *CMP4Read_atom::Create(const char *type) {
    static const char *const kContainers[] = {"moov", "trak", "mdia", "minf", "stbl"};
    CMP4Read_atom *a = nullptr;
    if (!memcmp(type, "trak", 4)) a = new CMP4Read_atom_trak;
    else if (!memcmp(type, "tkhd", 4)) a = new CMP4Read_atom_tkhd;
    else if (!memcmp(type, "mdhd", 4)) a = new CMP4Read_atom_mdhd;
    else if (!memcmp(type, "hdlr", 4)) a = new CMP4Read_atom_hdlr;
    else if (!memcmp(type, "stsd", 4)) a = new CMP4Read_atom_skip(8);
    else if (!memcmp(type, "avc1", 4) || !memcmp(type, "hvc1", 4)) a = new CMP4Read_atom_skip(78);
    else if (!memcmp(type, "mp4v", 4)) a = new CMP4Read_atom_mp4v;
    else if (!memcmp(type, "avcC", 4)) a = new CMP4Read_atom_avcC;
    else if (!memcmp(type, "hvcC", 4)) a = new CMP4Read_atom_hvcC;
    else if (!memcmp(type, "stts", 4)) a = new CMP4Read_atom_stts;
    else if (!memcmp(type, "stsc", 4)) a = new CMP4Read_atom_stsc;
    else if (!memcmp(type, "stsz", 4)) a = new CMP4Read_atom_stsz;
    else if (!memcmp(type, "stco", 4)) a = new CMP4Read_atom_stco;
    else if (!memcmp(type, "stss", 4)) a = new CMP4Read_atom_stss;
    else a = new CMP4Read_atom;
    memcpy(a->m_type, type, 4);
    for (const char *c : kContainers)
        if (!memcmp(type, c, 4)) a->m_container = true;
    return a;
}

bool CMP4Read_atom::IsType(const char *type) const { return memcmp(m_type, type, 4) == 0; }

bool CMP4Read_atom::Skip(uint32_t n) {
    // m_cur never passes m_end, so the subtraction cannot wrap, whereas m_cur + n could.
    if (n > m_end - m_cur) return false;
    m_cur += n;
    return m_file->Seek(m_cur, SEEK_SET) == 0;
}

bool CMP4Read_atom::ReadBytes(void *out, uint32_t n) {
    if (n > m_end - m_cur) return false;
    if (n && m_file->Read(out, 1, n) != n) return false;
    m_cur += n;
    return true;
}

bool CMP4Read_atom::ReadU8(uint8_t *v) { return ReadBytes(v, 1); }

bool CMP4Read_atom::ReadU16(uint16_t *v) {
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    *v = libmp4_be16(b);
    return true;
}

bool CMP4Read_atom::ReadU32(uint32_t *v) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    *v = libmp4_be32(b);
    return true;
}

// Dividing avoids the overflow that count times entrySize could have: 40 bytes left at 12 each
// allow 3 entries. Callers resize their tables only after this check, so a false count cannot
// cause a huge allocation.
bool CMP4Read_atom::ReadCount(uint32_t *count, uint32_t entrySize) {
    return ReadU32(count) && *count <= (m_end - m_cur) / entrySize;
}

bool CMP4Read_atom::ReadUnit(std::vector<uint8_t> *unit) {
    uint16_t length;
    if (!ReadU16(&length)) return false;
    unit->resize(length);
    return ReadBytes(unit->data(), length);
}

bool CMP4Read_atom::ReadU32Table(std::vector<uint32_t> *table) {
    uint32_t count;
    if (!Skip(4) || !ReadCount(&count, 4)) return false;
    table->resize(count);
    for (uint32_t &v : *table)
        if (!ReadU32(&v)) return false;
    return true;
}

// A plain atom reads nothing; its parent seeks past the contents.
int CMP4Read_atom::Parse() { return m_container ? ParseChildren() : 0; }

int CMP4Read_atom::ParseChildren() {
    if (m_depth >= kMaxDepth) return -1;
    // Fewer than 8 bytes at the end cannot hold a header and are ignored.
    while (m_end - m_cur >= 8) {
        uint8_t head[8];
        uint32_t start = m_cur;
        if (!ReadBytes(head, 8)) return -1;
        CMP4Read_atom *a = Create((const char *)head + 4);
        a->m_start = start;
        a->m_size = libmp4_be32(head);
        a->m_depth = m_depth + 1;
        a->m_file = m_file;
        if (a->m_size == 0) {  // a box that runs to the end: ends the parent's list
            a->m_end = start;
            m_children.push_back(a);
            break;
        }
        // The size counts from start and includes the header, so it is compared with the space
        // left from start, not from m_cur.
        if (a->m_size < 8 || a->m_size > m_end - start) {
            delete a;
            return -1;
        }
        a->m_end = start + a->m_size;
        a->m_cur = start + 8;
        if (a->Parse() != 0) {
            // The child is not in m_children yet, so no destructor would free it.
            delete a;
            return -1;
        }
        m_children.push_back(a);
        // Continues at the child's declared end, however much of its contents the child read.
        m_cur = a->m_end;
        if (m_file->Seek(m_cur, SEEK_SET) != 0) return -1;
    }
    return 0;
}

// Follows one path step per loop; an empty path gives this atom itself.
CMP4Read_atom *CMP4Read_atom::Find(const char *path) {
    if (!path || strlen(path) > kMaxPath) return nullptr;
    CMP4Read_atom *at = this;
    const char *p = path;
    while (at && *p) {
        const char *end = p + strcspn(p, ".[");
        if (!MP4_CHECK(end - p == 4)) return nullptr;
        unsigned long index = 0;
        if (*end == '[') {
            char *close = nullptr;
            index = strtoul(end + 1, &close, 10);
            if (!close || *close != ']') return nullptr;
            end = close + 1;
        }
        // The index drops only on children of the wanted type, since && skips the decrement for
        // others: trak[1] passes one trak and takes the second. Without brackets the index is 0,
        // the first match.
        CMP4Read_atom *next = nullptr;
        for (CMP4Read_atom *c : at->m_children)
            if (!memcmp(c->m_type, p, 4) && index-- == 0) {
                next = c;
                break;
            }
        at = next;
        if (*end == '.') end++;
        else if (*end) return nullptr;
        p = end;
    }
    return at;
}

// The offsets fit the header layout with 32-bit times. Width and height are 16.16 fixed point, so
// 0x07800000 gives 1920.
int CMP4Read_atom_tkhd::Parse() {
    uint32_t w, h;
    if (!Skip(20) || !ReadU32(&m_duration) || !Skip(52) || !ReadU32(&w) || !ReadU32(&h)) return -1;
    m_width = w >> 16, m_height = h >> 16;
    return 0;
}

int CMP4Read_atom_mdhd::Parse() { return Skip(12) && ReadU32(&m_timescale) && ReadU32(&m_duration) ? 0 : -1; }

int CMP4Read_atom_hdlr::Parse() { return Skip(8) && ReadBytes(m_handler, 4) ? 0 : -1; }

int CMP4Read_atom_skip::Parse() { return Skip(m_fixed) ? ParseChildren() : -1; }

// Reads the size out of the same 78 fixed bytes as other visual entries: 24 + 2 + 2 + 50.
int CMP4Read_atom_mp4v::Parse() {
    if (!Skip(24) || !ReadU16(&m_width) || !ReadU16(&m_height) || !Skip(50)) return -1;
    return ParseChildren();
}

int CMP4Read_atom_avcC::Parse() {
    uint8_t count;
    if (!Skip(5) || !ReadU8(&count)) return -1;
    // This check only logs; parsing goes on with the low five bits, so 0xE1 means one SPS. The PPS
    // count uses its whole byte.
    MP4_CHECK(count == 0xE0 || count == 0xE1);
    for (int set = 0; set < 2; set++) {
        if (set == 1 && !ReadU8(&count)) return -1;
        uint32_t n = set == 0 ? (count & 0x1F) : count;
        for (uint32_t i = 0; i < n; i++) {
            std::vector<uint8_t> unit;
            if (!ReadUnit(&unit)) return -1;
            // Only the first set of each kind is kept, but the others must still be read to reach
            // what follows them.
            if (i == 0) m_sets[set] = std::move(unit);
        }
    }
    return 0;
}

int CMP4Read_atom_hvcC::Parse() {
    uint8_t arrays;
    if (!Skip(22) || !ReadU8(&arrays)) return -1;
    for (uint32_t a = 0; a < arrays; a++) {
        uint8_t type;
        uint16_t count;
        if (!ReadU8(&type) || !ReadU16(&count)) return -1;
        // Type 33 gives slot 1. Types outside 32 to 34 fall outside the slots, and their units are
        // read and dropped.
        int set = (type & 0x3F) - 32;  // VPS 32, SPS 33, PPS 34
        for (uint32_t i = 0; i < count; i++) {
            std::vector<uint8_t> unit;
            if (!ReadUnit(&unit)) return -1;
            if (i == 0 && set >= 0 && set <= 2 && m_sets[set].empty()) m_sets[set] = std::move(unit);
        }
    }
    return 0;
}

int CMP4Read_atom_stts::Parse() {
    uint32_t count;
    if (!Skip(4) || !ReadCount(&count, 8)) return -1;
    m_stts.resize(count);
    for (Run &r : m_stts)
        if (!ReadU32(&r.count) || !ReadU32(&r.delta)) return -1;
    return 0;
}

int CMP4Read_atom_stsc::Parse() {
    uint32_t count;
    // An entry takes 12 bytes; the description must be read to stay aligned with the next entry.
    if (!Skip(4) || !ReadCount(&count, 12)) return -1;
    m_stsc.resize(count);
    for (Entry &e : m_stsc)
        if (!ReadU32(&e.firstChunk) || !ReadU32(&e.samples) || !ReadU32(&e.description)) return -1;
    return 0;
}

int CMP4Read_atom_stsz::Parse() {
    // This m_size is the common sample size and hides the box size of the same name in the base
    // class.
    if (!Skip(4) || !ReadU32(&m_size)) return -1;
    // With a common size there is no table, so the count cannot be checked against the box;
    // SampleCountFits limits it later.
    if (m_size) return ReadU32(&m_count) ? 0 : -1;
    if (!ReadCount(&m_count, 4)) return -1;
    m_sizes.resize(m_count);
    for (uint32_t &s : m_sizes)
        if (!ReadU32(&s)) return -1;
    return 0;
}

int CMP4Read_atom_stco::Parse() { return ReadU32Table(&m_offsets) ? 0 : -1; }

int CMP4Read_atom_stss::Parse() {
    if (!ReadU32Table(&m_numbers)) return -1;
    // Writers list sync samples in order; a list that is not is taken as the same set.
    std::sort(m_numbers.begin(), m_numbers.end());
    return 0;
}
