// The worker protocol's bytes: each request and answer one CBOR map whose
// one key names its kind ({"tick": {...}}), encoded and decoded here alone.
// A request comes behind the CBOR's length, and the bytes of the module
// file it carries, if any, follow the CBOR as they are.
//
// Decoding trusts nothing: a worker whose module broke out of the emulator
// may send anything, and so may a broken host. The bytes are bounded before
// they are read (an answer is small; a request carries a module file), and
// their nesting, lists and texts are bounded before anything is built from
// them; every record is checked for its size, every list for its length.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"
#include "host/model/module_file.h"
#include "host/protocol/worker_protocol.h"

namespace host::protocol {

// The most bytes of one encoded request: a module file of the largest size
// the host reads, and its request around it.
inline constexpr uint32_t kMaxRequestBytes = static_cast<uint32_t>(kMaxModuleFileSize) + (1u << 20);
// The most bytes of one encoded answer: records, mouse areas and states of
// the most elements and entries a walk accepts fit many times over.
inline constexpr uint32_t kMaxAnswerBytes = 1u << 20;

std::vector<uint8_t> Encode(const Request& request);
std::vector<uint8_t> Encode(const Answer& answer);

// The error says what is wrong, for a message such as "the module's worker
// broke the protocol (...)".
Result<Request> DecodeRequest(std::span<const uint8_t> bytes);
Result<Answer> DecodeAnswer(std::span<const uint8_t> bytes);

}  // namespace host::protocol
