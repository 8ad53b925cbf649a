// The inspector's error texts, indexed by kenx_error (kenx.h).
#ifndef VEK_KENX_MESSAGES_H
#define VEK_KENX_MESSAGES_H

extern const char* const kenx_messages[];

#endif
