#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace evoball::x86 {

// The x86-64 machine code of the few instructions a compiled decision is
// made of, written straight into a buffer: each in the one encoding a
// general assembler (xbyak) picks for it, so that the code is the same byte
// for byte (tests/core/decision_assembler_test.cpp compares them), at a
// small part of the cost. Memory operands are [base + displacement] only.

// An SSE register, xmm0 to xmm15.
struct Xmm {
    int index = 0;
};
// A general 64-bit register by its number: rax 0, rcx 1, rdx 2, rbx 3,
// rsp 4, rbp 5, rsi 6, rdi 7, then r8 to r15.
struct Gpr {
    int index = 0;
};
// The double at [base + displacement].
struct Mem {
    Gpr base;
    std::int32_t displacement = 0;
};

inline constexpr Gpr rax{0}, rcx{1}, rdx{2}, rsp{4}, rbp{5}, rsi{6}, rdi{7}, r8{8}, r12{12}, r13{13};

// The legacy prefix of an SSE instruction and the matching VEX pp field.
enum class Prefix : std::uint8_t { p66 = 1, pF2 = 3 };

// The second opcode bytes used (after 0F).
enum Opcode : std::uint8_t {
    movLoad = 0x10,    // movsd xmm, m64 (F2); movupd xmm, m128 (66)
    movStore = 0x11,   // movsd m64, xmm (F2); movupd m128, xmm (66)
    unpckl = 0x14,     // unpcklpd (66)
    movHigh = 0x16,    // movhpd xmm, m64 (66)
    movAligned = 0x28, // movapd (66)
    ucomi = 0x2E,      // ucomisd (66)
    sqrt = 0x51,       // sqrtsd (F2)
    xorPacked = 0x57,  // xorpd (66)
    add = 0x58,        // addsd (F2); addpd (66)
    mul = 0x59,        // mulsd (F2); mulpd (66)
    sub = 0x5C,        // subsd (F2)
    div = 0x5E,        // divsd (F2)
};

// A jump's target, bound after the one jump to it (every jump of a compiled
// decision goes forward).
struct Label {
    int jumpSite = -1;  // where the jump's 32-bit displacement lies; -1: none yet
    int target = -1;    // -1: not bound yet
};

// Thrown when the buffer is full, a label is used twice or bound before its
// jump: the caller gives up compiling.
struct AssemblerError {};

class Assembler {
public:
    // The most bytes one instruction here takes.
    static constexpr std::size_t longestInstruction = 16;

    Assembler(std::uint8_t* buffer, std::size_t capacity) : code(buffer), room(capacity) {}

    std::size_t size() const { return used; }
    std::uint8_t* data() const { return code; }

    // SSE2 form: prefix [REX] 0F opcode ModRM [displacement].
    template <class Operand>
    void sse(Prefix prefix, Opcode opcode, Xmm reg, const Operand& rm) {
        std::uint8_t* p = begin();
        put(p, prefix == Prefix::p66 ? 0x66 : 0xF2);
        const int rex = (reg.index >> 3) << 2 | extension(rm);
        if (rex) put(p, static_cast<std::uint8_t>(0x40 | rex));
        put(p, 0x0F);
        put(p, opcode);
        modRm(p, reg.index, rm);
        end(p);
    }
    // VEX form (128 bits, W0, map 0F): the two-byte prefix where it can
    // say it all, else the three-byte one; source is the vvvv operand
    // (xmm0 where the instruction has none, which encodes as 1111).
    template <class Operand>
    void vex(Prefix prefix, Opcode opcode, Xmm reg, Xmm source, const Operand& rm) {
        std::uint8_t* p = begin();
        const int r = reg.index >> 3;
        const int b = extension(rm);
        const int vvvv = ((~source.index & 15) << 3) | static_cast<int>(prefix);
        if (!b) {
            put(p, 0xC5);
            put(p, static_cast<std::uint8_t>((r ? 0 : 0x80) | vvvv));
        } else {
            put(p, 0xC4);
            put(p, static_cast<std::uint8_t>((r ? 0 : 0x80) | 0x40 | 0x01));
            put(p, static_cast<std::uint8_t>(vvvv));
        }
        put(p, opcode);
        modRm(p, reg.index, rm);
        end(p);
    }
    // mov to a 64-bit register: as mov r32, imm32 where the value has no
    // high bits, as mov r/m64, imm32 where it is a sign-extended 32-bit
    // value, else as mov r64, imm64.
    void moveImmediate(Gpr reg, std::uint64_t value) {
        std::uint8_t* p = begin();
        const int b = reg.index >> 3;
        const auto low = static_cast<std::uint32_t>(value);
        if ((value >> 32) == 0) {
            if (b) put(p, 0x41);
            put(p, static_cast<std::uint8_t>(0xB8 | (reg.index & 7)));
            putBytes(p, &low, 4);
        } else if (static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(low))) ==
                   value) {
            put(p, static_cast<std::uint8_t>(0x48 | b));
            put(p, 0xC7);
            put(p, static_cast<std::uint8_t>(0xC0 | (reg.index & 7)));
            putBytes(p, &low, 4);
        } else {
            put(p, static_cast<std::uint8_t>(0x48 | b));
            put(p, static_cast<std::uint8_t>(0xB8 | (reg.index & 7)));
            putBytes(p, &value, 8);
        }
        end(p);
    }
    // Near forward jumps, with a 32-bit displacement written when the
    // label is bound.
    void ja(Label& label) { jump({0x0F, 0x87}, 2, label); }
    void jae(Label& label) { jump({0x0F, 0x83}, 2, label); }
    void jb(Label& label) { jump({0x0F, 0x82}, 2, label); }
    void jbe(Label& label) { jump({0x0F, 0x86}, 2, label); }
    void jmp(Label& label) { jump({0xE9, 0x00}, 1, label); }
    // The label's target is here (its jump's displacement is written now).
    void bind(Label& label) {
        if (label.target >= 0) throw AssemblerError{};
        label.target = static_cast<int>(used);
        if (label.jumpSite >= 0) writeDisplacement(label.jumpSite, label.target);
    }
    // Writes the displacement of the jump whose field lies at site to
    // reach target.
    void writeDisplacement(int site, int target) {
        const std::int32_t displacement = target - (site + 4);
        std::memcpy(code + site, &displacement, 4);
    }
    void ret() {
        std::uint8_t* p = begin();
        put(p, 0xC3);
        end(p);
    }
    // Pads with the recommended multi-byte no-ops to a multiple of 16
    // bytes from the buffer's start (which is 16-byte aligned).
    void align16() {
        static constexpr std::uint8_t nops[9][9] = {
            {0x90},
            {0x66, 0x90},
            {0x0F, 0x1F, 0x00},
            {0x0F, 0x1F, 0x40, 0x00},
            {0x0F, 0x1F, 0x44, 0x00, 0x00},
            {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00},
            {0x0F, 0x1F, 0x80, 0x00, 0x00, 0x00, 0x00},
            {0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
            {0x66, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
        };
        std::size_t pad = (16 - used % 16) % 16;
        while (pad > 0) {
            std::uint8_t* p = begin();
            const std::size_t length = pad < 9 ? pad : 9;
            putBytes(p, nops[length - 1], length);
            end(p);
            pad -= length;
        }
    }
    // Ends the code at size (≤ size()), for a caller that took bytes out.
    void truncate(std::size_t size) { used = size; }

private:
    std::uint8_t* code;
    std::size_t room;
    std::size_t used = 0;

    // An instruction is written through a cursor of its own, from begin
    // (which makes sure of the room) to end: stores of bytes through a
    // member would oblige the compiler to read the members again after each.
    std::uint8_t* begin() const {
        if (room - used < longestInstruction) throw AssemblerError{};
        return code + used;
    }
    void end(const std::uint8_t* p) { used = static_cast<std::size_t>(p - code); }
    static void put(std::uint8_t*& p, std::uint8_t byte) { *p++ = byte; }
    static void putBytes(std::uint8_t*& p, const void* bytes, std::size_t count) {
        std::memcpy(p, bytes, count);
        p += count;
    }
    static int extension(Xmm rm) { return rm.index >> 3; }
    static int extension(const Mem& rm) { return rm.base.index >> 3; }

    static void modRm(std::uint8_t*& p, int reg, Xmm rm) { put(p, static_cast<std::uint8_t>(0xC0 | (reg & 7) << 3 | (rm.index & 7))); }
    // [base + displacement]: no displacement where it is 0 (but for rbp and
    // r13, which need one), an 8-bit one where it fits, else 32 bits; rsp
    // and r12 need a SIB byte.
    static void modRm(std::uint8_t*& p, int reg, const Mem& rm) {
        const int base = rm.base.index & 7;
        const std::int32_t displacement = rm.displacement;
        int mod = 2;
        if (displacement == 0 && base != 5) {
            mod = 0;
        } else if (displacement >= -128 && displacement <= 127) {
            mod = 1;
        }
        put(p, static_cast<std::uint8_t>(mod << 6 | (reg & 7) << 3 | base));
        if (base == 4) put(p, 0x24);
        if (mod == 1) put(p, static_cast<std::uint8_t>(displacement));
        if (mod == 2) putBytes(p, &displacement, 4);
    }
    void jump(std::array<std::uint8_t, 2> opcode, int length, Label& label) {
        if (label.jumpSite >= 0 || label.target >= 0) throw AssemblerError{};
        std::uint8_t* p = begin();
        putBytes(p, opcode.data(), static_cast<std::size_t>(length));
        label.jumpSite = static_cast<int>(p - code);
        const std::int32_t zero = 0;
        putBytes(p, &zero, 4);
        end(p);
    }
};

}  // namespace evoball::x86
