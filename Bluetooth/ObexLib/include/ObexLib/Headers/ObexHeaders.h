#pragma once

// Every header class.

#include "ObexLib/Headers/Base/ObexByteHeader.h"
#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"
#include "ObexLib/Headers/Base/ObexUint32Header.h"
#include "ObexLib/Headers/Base/ObexUnicodeStringHeader.h"
#include "ObexLib/Headers/ObexBinaryTimeHeader.h"
#include "ObexLib/Headers/ObexBodyHeaders.h"
#include "ObexLib/Headers/ObexByteHeaders.h"
#include "ObexLib/Headers/ObexGuidHeaders.h"
#include "ObexLib/Headers/ObexIso8601TimeHeader.h"
#include "ObexLib/Headers/ObexTextHeaders.h"
#include "ObexLib/Headers/ObexTlvHeaders.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Headers/ObexUnicodeHeaders.h"
