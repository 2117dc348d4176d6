#pragma once

/// Marker base of every signal record. Records are small value types: the bus copies them for each
/// handler and keys its subscriber lists by the record's exact type, never by this base.
struct ISignal {};
