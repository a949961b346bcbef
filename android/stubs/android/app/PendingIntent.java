package android.app;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public final class PendingIntent {
    public static final int FLAG_UPDATE_CURRENT = 0x08000000;
    public static final int FLAG_IMMUTABLE = 0x04000000;
    public static PendingIntent getBroadcast(android.content.Context context, int requestCode,
            android.content.Intent intent, int flags) { throw new RuntimeException("stub"); }
    public static PendingIntent getActivity(android.content.Context context, int requestCode,
            android.content.Intent intent, int flags) { throw new RuntimeException("stub"); }
}
