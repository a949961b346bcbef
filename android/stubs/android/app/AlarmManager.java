package android.app;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public class AlarmManager {
    public static final int ELAPSED_REALTIME_WAKEUP = 2;
    public void set(int type, long triggerAtMillis, PendingIntent operation) { throw new RuntimeException("stub"); }
    public void cancel(PendingIntent operation) { throw new RuntimeException("stub"); }
}
